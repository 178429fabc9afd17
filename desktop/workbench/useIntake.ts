// Taking files in: drops, picks and host batches read as intakes, the sample
// data, the CSV files waiting for their mapping, clearing everything, and the
// engine on the page's thread that takes over when the worker fails.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import type { HostBridge } from '../bridge';
import type { PendingCsvImport } from '../core/types';
import type { Engine, IngestEntry } from '../engine';
import { utcDate } from './derive';
import {
  alreadyLoadedNote,
  leftOutNote,
  readDrop,
  type IntakeProgress as IntakeCounts,
  type IntakeResult,
} from './intake';
import { progressCounts, type ProgressCounts } from './progressCounts';
import { routeParseEntries } from './routing';
import * as ops from './state';
import { messageOf, useLatest, type Latest, type Update } from './wiring';

/** The engine handles of the files that entries read. */
function entryHandles(entries: IngestEntry[]): number[] {
  return entries.flatMap((entry) =>
    entry.type === '835' || entry.type === '837' || entry.type === 'ack' ? [entry.file.handle] : [],
  );
}

export interface EngineFallback {
  /** The page engine once it took over, else the given one. */
  engine: Engine;
  /** The one page engine, made by the first call (`created`) and shared by every later one. */
  takeOver: () => { engine: Engine; created: boolean };
}

/** An engine on the page's thread replaces the worker once the worker failed. */
export function useEngineFallback(given: Engine, createPageEngine: () => Engine): EngineFallback {
  const [pageEngine, setPageEngine] = useState<Engine | null>(null);
  useEffect(() => () => pageEngine?.terminate(), [pageEngine]);
  const made = useRef<Engine | null>(null);
  const takeOver = useCallback(() => {
    if (made.current) return { engine: made.current, created: false };
    made.current = createPageEngine();
    setPageEngine(made.current);
    return { engine: made.current, created: true };
  }, [createPageEngine]);
  return { engine: pageEngine ?? given, takeOver };
}

/** The longest the progress card waits before it shows the files read meanwhile. */
const progressRedrawMs = 50;

export interface IntakeInputs {
  update: Update;
  latest: () => Latest;
  takeOver: EngineFallback['takeOver'];
  now: () => number;
  forgetAnalysis: () => void;
  /** Whether intakes are being read, and whether the files read last are being analysed: their progress stays up until both end. */
  parsing: boolean;
  analysing: boolean;
}

export interface Intake {
  ingestFiles: (files: File[]) => Promise<void>;
  loadDemo: () => Promise<void>;
  clearAll: () => void;
  confirmCsv: (mapping: PendingCsvImport['mapping']) => void;
  cancelCsv: () => void;
  /** The files of the drops under way and how many are read; null once read and analysed. */
  progress: ProgressCounts | null;
}

export function useIntake({ update, latest, takeOver, now, forgetAnalysis, parsing, analysing }: IntakeInputs): Intake {
  // The card shows while drops are read and analysed; its counts move on their own.
  const [progressShown, setProgressShown] = useState(false);
  const counts = useMemo(() => progressCounts(), []);
  const inFlight = useRef(0);
  // Files of the drops under way, and how many of them are read.
  const reading = useRef<IntakeCounts>({ read: 0, total: 0 });
  // The engine tells of every file it reads; the card is drawn again at most
  // this often, with the latest count, so a month's drop does not redraw the
  // page a thousand times.
  const progressTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const showProgress = useCallback(() => {
    if (progressTimer.current !== null) return;
    progressTimer.current = setTimeout(() => {
      progressTimer.current = null;
      if (inFlight.current > 0) counts.set({ ...reading.current });
    }, progressRedrawMs);
  }, [counts]);
  // An intake's answer is drawn at once, with the count it completes.
  const showProgressNow = useCallback(() => {
    if (progressTimer.current !== null) clearTimeout(progressTimer.current);
    progressTimer.current = null;
    counts.set({ ...reading.current });
  }, [counts]);
  useEffect(
    () => () => {
      if (progressTimer.current !== null) clearTimeout(progressTimer.current);
    },
    [],
  );
  // Counts the sample-data loads: an intake that was started before the
  // latest one would otherwise add its files to the sample files.
  const intakeGeneration = useRef(0);

  const ingestFiles = useCallback(
    async (files: File[]) => {
      if (files.length === 0) return;
      const { state: before, engine: current } = latest();
      const generation = intakeGeneration.current;
      const replace = before.demo;
      if (replace) {
        const handles = ops.loadedHandles(before);
        update((s) => ops.leaveDemo(s));
        if (handles.length > 0) current.call('forget', { handles }).catch(() => undefined);
      }
      inFlight.current += 1;
      reading.current.total += files.length;
      counts.set({ ...reading.current });
      setProgressShown(true);
      update((s) => ({ ...s, parsing: true }));
      // The drop's remittance files, for the note on those beyond the analysed ones.
      const added = new Set<number>();
      // The drop's files that were already loaded: one line for all of them once the drop is read.
      const already: { name: string; message: string }[] = [];
      let first = true;
      let ms = 0;
      let stale = false;
      try {
        let createdFallback = false;
        const fallback = () => {
          // One engine on the page takes over, however many intakes saw the worker fail.
          const taken = takeOver();
          if (taken.created) createdFallback = true;
          return taken.engine;
        };
        // The files of this drop already counted among those read.
        let counted = 0;
        const onRead = (read: number) => {
          reading.current.read += read - counted;
          counted = read;
          showProgress();
        };
        const onIntake = (result: IntakeResult) => {
          showProgressNow();
          if (stale || generation !== intakeGeneration.current) {
            stale = true;
            const handles = entryHandles(result.entries);
            if (handles.length > 0) result.engine.call('forget', { handles }).catch(() => undefined);
            return;
          }
          // Only the drop's first intake replaces the sample files; the rest add to it.
          const replaceNow = replace && first;
          first = false;
          const lostWorker = result.replacedEngine && createdFallback;
          if (lostWorker) createdFallback = false;
          ms += result.ms;
          for (const entry of result.entries) if (entry.type === '835') added.add(entry.file.handle);
          const entries = result.entries.filter((entry) => {
            if (entry.type !== 'info') return true;
            already.push({ name: entry.name, message: entry.message });
            return false;
          });
          update((s) => {
            let next = s;
            if (lostWorker) {
              // The files read before live in the failed worker; they must be added again.
              const lost = [...s.remits, ...s.submissions, ...s.acks].map((file) => ({
                name: file.name,
                message: 'The background reader stopped; add this file again.',
              }));
              next = { ...s, remits: [], submissions: [], acks: [], parseErrors: [...s.parseErrors, ...lost] };
            }
            next = routeParseEntries(next, entries, replaceNow, next.csvTemplates, performance.now());
            return { ...next, parseMs: ms };
          });
        };
        await readDrop(files, current, fallback, onIntake, undefined, onRead);
        if (!stale && (added.size > 0 || already.length > 0))
          update((s) => {
            const notes = [alreadyLoadedNote(already), added.size > 0 ? leftOutNote(s.remits, added) : null];
            const shown = notes.filter((note) => note !== null);
            return shown.length === 0 ? s : { ...s, parseErrors: [...s.parseErrors, ...shown] };
          });
      } finally {
        // Cleared when the last intake in flight ends, not the first.
        inFlight.current -= 1;
        if (inFlight.current === 0) {
          reading.current = { read: 0, total: 0 };
          update((s) => ({ ...s, parsing: false }));
        }
      }
    },
    [update, takeOver, latest, counts, showProgress, showProgressNow],
  );

  // The progress of the drops read last stays up through their analysis, then clears.
  useEffect(() => {
    if (!parsing && !analysing) setProgressShown(false);
  }, [parsing, analysing]);

  const loadDemo = useCallback(async () => {
    const started = performance.now();
    intakeGeneration.current += 1;
    const { state: before, engine: current } = latest();
    const handles = ops.loadedHandles(before);
    try {
      const demoReply = await current.call('loadDemo', { today: utcDate(now()) });
      if (handles.length > 0) current.call('forget', { handles }).catch(() => undefined);
      // The replaced files' analysis goes with them, as on clearing: their
      // counts are never shown beside the sample files.
      forgetAnalysis();
      update((s) => {
        const routed = routeParseEntries(s, demoReply.entries, true, s.csvTemplates, performance.now());
        return {
          ...routed,
          demo: true,
          demoStep: 1,
          demoDone: [1],
          walkthroughHidden: false,
          activeTab: 'payments',
          parseMs: Math.round(performance.now() - started),
        };
      });
    } catch (error) {
      update((s) => ({ ...s, parseErrors: [...s.parseErrors, { name: 'Sample data', message: messageOf(error) }] }));
    }
  }, [update, now, latest, forgetAnalysis]);

  const clearAll = useCallback(() => {
    latest()
      .engine.call('clear', {})
      .catch(() => undefined);
    // The cleared files' analysis is never shown again, not even while the next files are analysed.
    forgetAnalysis();
    update(ops.clearAll);
  }, [update, forgetAnalysis, latest]);

  // CSV files waiting for their mapping: the dialog works on the first.
  const confirmCsv = useCallback(
    (mapping: PendingCsvImport['mapping']) => {
      const first = latest().state.pendingCsvs[0];
      if (!first) return;
      update((s) => ({ ...s, pendingCsvs: s.pendingCsvs.slice(1) }));
      latest()
        .engine.call('confirmCsv', { name: first.name, rows: first.rows, mapping })
        .then(
          (file) => update((s) => ({ ...s, submissions: [...s.submissions, file] })),
          (error: unknown) =>
            update((s) => ({ ...s, parseErrors: [...s.parseErrors, { name: first.name, message: messageOf(error) }] })),
        );
    },
    [update, latest],
  );
  const cancelCsv = useCallback(() => update((s) => ({ ...s, pendingCsvs: s.pendingCsvs.slice(1) })), [update]);

  return { ingestFiles, loadDemo, clearAll, confirmCsv, cancelCsv, progress: progressShown ? counts : null };
}

/** Loads the sample data at mount when asked, and whenever the host asks. */
export function useDemoStart(initialDemo: boolean, bridge: HostBridge, loadDemo: () => Promise<void>): void {
  const latestLoad = useLatest(loadDemo);
  const demoStarted = useRef(false);
  useEffect(() => {
    if (initialDemo && !demoStarted.current) {
      demoStarted.current = true;
      void latestLoad()();
    }
  }, [initialDemo, latestLoad]);
  useEffect(() => bridge.onLoadDemo?.(() => void latestLoad()()), [bridge, latestLoad]);
}
