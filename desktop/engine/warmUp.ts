// The engine made ready for a drop while it waits for the first files.
//
// The code: the browser compiles the core quickly at first and compiles
// again, optimised, the functions that run a lot; a month's drop read and
// analysed by code not yet optimised takes about half as long again. A few
// rounds of the sample data read and analysed (and dropped again) get the
// reading and analysis code optimised before any file comes.
//
// The memory: a month's drop grows the core's memory by a few hundred megabytes, and the
// system hands each new page over on its first write: done while reading,
// that costs the drop a few hundred milliseconds. Done here, a piece at a
// time while the engine waits for work, it costs nothing the user waits
// for. The memory stays the core's (it never shrinks), so the amount is
// bounded, and scaled down on a machine with little memory.
import { generateDemoFiles } from '../core/demo';
import { engineAnalyze, engineClear, engineDropHeld, engineHoldBytes, engineIngestFile } from '../core/engineCore';
import type { AnalysisOptions } from '../core/types';
import type { FileHandle } from './protocol';
import type { FollowUp } from './server';

const mib = 1048576;

/** The most memory grown ahead of a drop. */
export const warmHeapCap = 192 * mib;

/**
 * How much memory to grow ahead, for a machine of `deviceMemoryGiB` (as the
 * browser tells it; none where it does not): none below 2 GiB, 24 MiB a
 * GiB up to the cap, and 128 MiB where the machine's memory is not known.
 */
export function warmHeapBytes(deviceMemoryGiB: number | undefined): number {
  if (deviceMemoryGiB === undefined || !Number.isFinite(deviceMemoryGiB)) return 128 * mib;
  if (deviceMemoryGiB < 2) return 0;
  return Math.min(warmHeapCap, deviceMemoryGiB * 24 * mib);
}

export interface Warmer extends FollowUp {
  /** Ends the warming (files are coming): what is held is let go at once. */
  stop(): void;
}

/** How many times the sample data is read and analysed to get the code optimised. */
export const warmRounds = 30;

/**
 * Reads and analyses the sample data of `today` once per run, `rounds`
 * times, each time clearing the engine again; only while the engine holds
 * nothing of the user's (stop it before the first files are kept).
 */
export function codeWarmer(today: string, rounds = warmRounds): Warmer {
  let left = rounds;
  let sample: { name: string; bytes: Uint8Array }[] | null = null;
  return {
    pending: () => left > 0,
    run: () => {
      if (left <= 0) return;
      left -= 1;
      try {
        const encoder = new TextEncoder();
        sample ??= generateDemoFiles(today).map((f) => ({ name: f.name, bytes: encoder.encode(f.text) }));
        const remits: FileHandle[] = [];
        const submissions: FileHandle[] = [];
        for (const file of sample) {
          const { entry } = engineIngestFile(file.name, file.bytes, 0);
          if (entry.type === '835') remits.push(entry.file.handle);
          else if (entry.type === '837') submissions.push(entry.file.handle);
        }
        engineAnalyze({
          remits,
          submissions,
          acks: [],
          tin: '',
          includeUnknownTin: false,
          assignedFileWs: {},
          activeWsId: 'default',
          options: { today } as AnalysisOptions,
        });
      } catch {
        // Only the warming is lost.
        left = 0;
      } finally {
        engineClear();
      }
    },
    stop: () => {
      left = 0;
    },
  };
}

/**
 * `warmer`, started `delayMs` after now: the page draws its first screen
 * meanwhile without the warming taking a core it could use.
 */
export function startingAfter(delayMs: number, warmer: Warmer, clock: () => number = () => performance.now()): Warmer {
  const start = clock() + delayMs;
  return { ...warmer, wait: () => Math.max(0, start - clock()) };
}

/** Runs each warmer to its end, in order; `stop` ends them all. */
export function inTurn(...warmers: Warmer[]): Warmer {
  const next = () => warmers.find((warmer) => warmer.pending());
  return {
    pending: () => next() !== undefined,
    run: () => next()?.run(),
    stop: () => {
      for (const warmer of warmers) warmer.stop();
    },
  };
}

/**
 * Holds `bytes` of zeroed memory in the core, `piece` bytes per run (each
 * written, so each page is touched), then lets all of it go: the core keeps
 * the grown memory for the files that come.
 */
export function heapWarmer(bytes: number, piece = 4 * mib): Warmer {
  let held = 0;
  let done = bytes <= 0;
  const letGo = () => {
    if (held > 0) engineDropHeld();
    done = true;
  };
  return {
    pending: () => !done,
    run: () => {
      if (done) return;
      try {
        const size = Math.min(piece, bytes - held);
        engineHoldBytes(size);
        held += size;
      } catch {
        // The memory is not there to grow: what is held is let go.
        letGo();
        return;
      }
      if (held >= bytes) letGo();
    },
    stop: () => {
      if (!done) letGo();
    },
  };
}
