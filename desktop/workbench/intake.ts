// Reading one intake: the picked files go to the engine, which reads their
// bytes itself (the page never reads or copies them), keeps what it read and
// answers a summary per file. When the engine's worker is lost, the intake
// is read again by an engine on the page's thread. Any other failure ends
// the intake with an error line per file.
import type { Engine } from '../engine';
import { isEngineStopped } from '../engine';
import type { IngestEntry, IngestFile, IngestReply } from '../engine';

export interface IntakeResult extends IngestReply {
  /** The engine that read the files; another than the one asked when its worker failed. */
  engine: Engine;
  /** Set when the first engine failed and the page's took over. */
  replacedEngine: boolean;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Lets the page draw and take input before the next slice of work. */
function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Asks each file its size once, in slices with a yield between them. A
 * dropped file learns its size and date from the system the first time it
 * is asked, one blocking call per file; handing the files to the worker
 * would otherwise ask all of them at once and hold the page for a second
 * on a month's drop.
 */
async function settleFiles(files: readonly File[], now: () => number): Promise<void> {
  let slice = now();
  for (const file of files) {
    void file.size;
    if (now() - slice >= 20) {
      await yieldToPage();
      slice = now();
    }
  }
}

function failedEntries(files: readonly IngestFile[], error: unknown): IngestEntry[] {
  return files.map((file) => ({ type: 'error', name: file.name, message: `Parse failed: ${messageOf(error)}` }));
}

/**
 * Reads the files with `engine`; if its worker fails, with the engine
 * `fallback` makes. An intake always ends: with the entries read, or with
 * an error entry per file.
 */
export async function readIntake(
  files: readonly File[],
  engine: Engine,
  fallback: () => Engine,
  now: () => number = () => performance.now(),
): Promise<IntakeResult> {
  if (files.length === 0) return { entries: [], ms: 0, engine, replacedEngine: false };
  // A File crosses to the worker as a handle; its bytes stay where they are.
  await settleFiles(files, now);
  const intake: IngestFile[] = files.map((file) => ({ name: file.name, file }));
  const started = now();
  try {
    const reply = await engine.call('ingest', { files: intake, counter: 'worker' });
    return { entries: reply.entries, ms: reply.ms, engine, replacedEngine: false };
  } catch (error) {
    // A failed request keeps the engine; only a lost worker hands over to the page.
    if (engine.mode !== 'worker' || !isEngineStopped(error)) {
      return { entries: failedEntries(intake, error), ms: 0, engine, replacedEngine: false };
    }
    const page = fallback();
    try {
      const reply = await page.call('ingest', { files: intake, counter: 'worker' });
      const ms = Math.round(now() - started);
      return { entries: reply.entries, ms, engine: page, replacedEngine: true };
    } catch (second) {
      return { entries: failedEntries(intake, second), ms: 0, engine: page, replacedEngine: true };
    }
  }
}
