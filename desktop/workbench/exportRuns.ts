// The toolbar's exports while they run: which are building (their buttons
// busy, a second press ignored), the line that names the one building once it
// has taken longer than a moment, with its share done when the builder tells,
// and the last failure's sentence.
import { useCallback, useEffect, useRef, useState } from 'react';

import type { ExportKind } from './derive';

/** The line shown while an export builds. */
export const exportBusyText: Record<ExportKind, string> = {
  workbook: 'Building the Excel workbook…',
  linesCsv: 'Building the lines CSV…',
  monthlyReport: 'Building the monthly report…',
  deadlines: 'Building the deadline calendar…',
  rawX12: 'Building the raw X12 file…',
};

/** A quick export shows nothing but its busy button; a longer one names itself after this. */
export const exportStatusDelayMs = 500;

/** Runs one export to its end: null once saved, else the failure's sentence. */
export type ExportRunner<R> = (
  kind: ExportKind,
  request: R,
  onProgress: (share: number) => void,
) => Promise<string | null>;

export interface ExportStatus {
  text: string;
  /** The share done, 0 to 1, when the builder knows it. */
  progress: number | null;
}

export interface ExportRuns<R> {
  /** Starts `kind` unless it is building already. */
  start: (kind: ExportKind, request: R) => void;
  isBusy: (kind: ExportKind) => boolean;
  /** The newest export still building, once it has run past the delay. */
  status: ExportStatus | null;
  failure: string | null;
  dismissFailure: () => void;
}

interface Running {
  id: number;
  kind: ExportKind;
  shown: boolean;
  progress: number | null;
}

export function useExportRuns<R>(run: ExportRunner<R>, delayMs = exportStatusDelayMs): ExportRuns<R> {
  // The builds in their starting order. The ref answers a second press at
  // once, before the page has drawn the first one's busy button; the state
  // is what the page draws.
  const building = useRef<Running[]>([]);
  const [running, setRunning] = useState<readonly Running[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const serial = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const runRef = useRef(run);
  useEffect(() => {
    runRef.current = run;
  }, [run]);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const start = useCallback(
    (kind: ExportKind, request: R) => {
      if (building.current.some((r) => r.kind === kind)) return;
      const id = ++serial.current;
      const change = (next: (list: Running[]) => Running[]) => {
        building.current = next(building.current);
        setRunning(building.current);
      };
      const edit = (patch: Partial<Running>) =>
        change((list) => list.map((r) => (r.id === id ? { ...r, ...patch } : r)));
      change((list) => [...list, { id, kind, shown: false, progress: null }]);
      setFailure(null);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        edit({ shown: true });
      }, delayMs);
      timers.current.add(timer);
      let reported: number | null = null;
      const onProgress = (share: number) => {
        const next = Math.min(1, Math.max(0, share));
        // Whole percents are enough for the bar.
        if (reported !== null && Math.abs(next - reported) < 0.01 && next < 1) return;
        reported = next;
        edit({ progress: next });
      };
      const finish = (failed: string | null) => {
        clearTimeout(timer);
        timers.current.delete(timer);
        change((list) => list.filter((r) => r.id !== id));
        // An older export's failure never replaces a newer one's outcome.
        if (failed !== null && id === serial.current) setFailure(failed);
      };
      runRef
        .current(kind, request, onProgress)
        .then(finish, (error: unknown) => finish(error instanceof Error ? error.message : String(error)));
    },
    [delayMs],
  );

  const shown = [...running].reverse().find((r) => r.shown) ?? null;
  const dismissFailure = useCallback(() => setFailure(null), []);
  return {
    start,
    isBusy: (kind) => running.some((r) => r.kind === kind),
    status: shown ? { text: exportBusyText[shown.kind], progress: shown.progress } : null,
    failure,
    dismissFailure,
  };
}
