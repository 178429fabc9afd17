// Reading one intake: the files' bytes go to the engine, which keeps what it
// read and answers a summary per file. When the engine's worker is lost, the
// intake is read again by an engine on the page's thread: the bytes handed
// to the worker are gone with it, so the files are read once more. Any other
// failure ends the intake with an error line per file.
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

/** A file's bytes; through a FileReader where blobs cannot read themselves. */
function readBytes(file: File): Promise<ArrayBuffer> {
  if (typeof file.arrayBuffer === 'function') return Promise.resolve().then(() => file.arrayBuffer());
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read.'));
    reader.readAsArrayBuffer(file);
  });
}

async function readAll(files: readonly File[]): Promise<{ readable: IngestFile[]; errors: IngestEntry[] }> {
  const read = await Promise.all(
    files.map((file) =>
      readBytes(file).then(
        (buffer): IngestFile => ({ name: file.name, buffer }),
        (error: unknown): IngestEntry => ({
          type: 'error',
          name: file.name,
          message: `Could not read the file: ${messageOf(error)}`,
        }),
      ),
    ),
  );
  const readable: IngestFile[] = [];
  const errors: IngestEntry[] = [];
  for (const item of read) {
    if ('buffer' in item) readable.push(item);
    else errors.push(item);
  }
  return { readable, errors };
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
  const { readable, errors } = await readAll(files);
  if (readable.length === 0) return { entries: errors, ms: 0, engine, replacedEngine: false };
  const started = now();
  try {
    const reply = await engine.call('ingest', { files: readable, counter: 'worker' });
    return { entries: [...errors, ...reply.entries], ms: reply.ms, engine, replacedEngine: false };
  } catch (error) {
    // A failed request keeps the engine; only a lost worker hands over to the page.
    if (engine.mode !== 'worker' || !isEngineStopped(error)) {
      return { entries: [...errors, ...failedEntries(readable, error)], ms: 0, engine, replacedEngine: false };
    }
    const page = fallback();
    const again = await readAll(files);
    try {
      const reply = await page.call('ingest', { files: again.readable, counter: 'worker' });
      const ms = Math.round(now() - started);
      return { entries: [...again.errors, ...reply.entries], ms, engine: page, replacedEngine: true };
    } catch (second) {
      return {
        entries: [...again.errors, ...failedEntries(again.readable, second)],
        ms: 0,
        engine: page,
        replacedEngine: true,
      };
    }
  }
}
