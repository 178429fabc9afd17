// Reading a drop: its files go to the engine as consecutive intakes of at
// most 200 files, their bytes taken off the disk here and moved (never
// copied) to the engine, which reads them, keeps what it read and answers a
// summary per file. When the engine's worker is lost, an intake is read
// again, from its files, by an engine on the page's thread. Any other failure ends the intake with an
// error line per file.
import type { Engine } from '../engine';
import { isEngineStopped } from '../engine';
import { nextTask } from '../core/nextTask';
import { blobBytes } from '../engine/blobBytes';
import type { IngestEntry, IngestFile, IngestReply } from '../engine';
import { formatCount } from './atoms/count';
import { analysisFileLimit, type ParseErrorLine } from './state';

/** The most files one intake reads (files inside archives count). */
export const maxFilesPerIntake = 200;

export interface IntakeResult extends IngestReply {
  /** The engine that read the files; another than the one asked when its worker failed. */
  engine: Engine;
  /** Set when the first engine failed and the page's took over. */
  replacedEngine: boolean;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Asks each file its size once, in slices with a yield between them. A
 * dropped file learns its size and date from the system the first time it
 * is asked, one blocking call per file; handing the files to the worker
 * would otherwise ask all of them at once and hold the page for a second
 * on a month's drop.
 */
/** The longest the page's thread asks file sizes before it yields. */
const settleSliceMs = 8;

export async function settleFiles(files: readonly File[], now: () => number): Promise<void> {
  let slice = now();
  for (const file of files) {
    void file.size;
    if (now() - slice >= settleSliceMs) {
      await nextTask(); // the page draws and takes input in between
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
 * an error entry per file. `onShare` hears the share done (0 to 1) as the
 * engine reports it, file by file.
 */
export async function readIntake(
  files: readonly File[],
  engine: Engine,
  fallback: () => Engine,
  now: () => number = () => performance.now(),
  settled = false,
  onShare?: (share: number) => void,
  bytes?: IngestFile[],
): Promise<IntakeResult> {
  if (files.length === 0) return { entries: [], ms: 0, engine, replacedEngine: false };
  // A File crosses to the worker as a handle; its bytes stay where they are.
  if (!settled) await settleFiles(files, now);
  const intake: IngestFile[] = files.map((file) => ({ name: file.name, file }));
  const started = now();
  try {
    const reply = await engine.call('ingest', { files: bytes ?? intake, counter: 'worker' }, { onProgress: onShare });
    return { entries: reply.entries, ms: reply.ms, engine, replacedEngine: false };
  } catch (error) {
    // A failed request keeps the engine; only a lost worker hands over to the page.
    if (engine.mode !== 'worker' || !isEngineStopped(error)) {
      return { entries: failedEntries(intake, error), ms: 0, engine, replacedEngine: false };
    }
    const page = fallback();
    try {
      const reply = await page.call('ingest', { files: intake, counter: 'worker' }, { onProgress: onShare });
      const ms = Math.round(now() - started);
      return { entries: reply.entries, ms, engine: page, replacedEngine: true };
    } catch (second) {
      return { entries: failedEntries(intake, second), ms: 0, engine: page, replacedEngine: true };
    }
  }
}

/** The most bytes of a drop read on the page and not yet read by the engine. */
export const bytesAhead = 256 * 1048576;

/**
 * The files' bytes, read here so that the engine's thread only takes them
 * in: a picked file's bytes reach a worker through its own thread, a little
 * at a time between its tasks, and the engine's thread is busy reading the
 * intake before. A file that cannot be read here goes as it is, and the
 * engine tells why it cannot be read.
 */
export async function intakeBytes(files: readonly File[], onEach: () => void = () => undefined): Promise<IngestFile[]> {
  return Promise.all(
    files.map((file) =>
      blobBytes(file).then(
        (buffer): IngestFile => {
          onEach();
          return { name: file.name, buffer };
        },
        (): IngestFile => {
          onEach();
          return { name: file.name, file };
        },
      ),
    ),
  );
}

/** The files whose bytes the page asks for at once. */
const readWave = 50;

/** The files in consecutive slices of at most `size`, in their order. */
export function splitIntake<T>(files: readonly T[], size = maxFilesPerIntake): T[][] {
  const slices: T[][] = [];
  for (let at = 0; at < files.length; at += size) slices.push(files.slice(at, at + size));
  return slices;
}

/**
 * The first pieces of a drop's first intake, each sent on its own: the
 * engine reads the first few files while the page reads the next, and has
 * the next piece before it is done.
 */
export const headPieces = [16, 48];

const archiveName = (file: { name: string }) => file.name.toLowerCase().endsWith('.zip');

/**
 * A drop's intakes: slices of at most 200 files, the first of them sent in
 * pieces (`head`, then the rest of it), so that the engine starts reading
 * while the page takes in the rest. An archive in the first slice keeps it
 * whole: its members count against the slice's 200, and splitting it would
 * change which files that limit leaves out.
 */
export function dropIntakes<T extends { name: string }>(files: readonly T[], head = headPieces): T[][] {
  const [first, ...rest] = splitIntake(files);
  if (first === undefined) return [];
  if (first.some(archiveName)) return [first, ...rest];
  const pieces: T[][] = [];
  let at = 0;
  for (const size of head) {
    if (at + size >= first.length) break;
    pieces.push(first.slice(at, at + size));
    at += size;
  }
  return [...pieces, first.slice(at), ...rest];
}

/**
 * Reads a drop of any size as consecutive intakes of at most 200 files
 * (`dropIntakes`). Every intake is handed to the engine, in order, without waiting for the
 * answer to the one before (while the bytes read ahead stay within `limit`),
 * so the engine reads the next one while the page takes in the one before; `onIntake` gets each answer, with the number of
 * files it covered, in the drop's order. `onRead` hears how many of the
 * drop's files are read so far, as the engine reads them: it only grows, and
 * an intake's files all count before its answer is taken.
 */
export async function readDrop(
  files: readonly File[],
  engine: Engine,
  fallback: () => Engine,
  onIntake: (result: IntakeResult, files: number) => void,
  now: () => number = () => performance.now(),
  onRead?: (files: number) => void,
  limit = bytesAhead,
  head = headPieces,
): Promise<void> {
  const slices = dropIntakes(files, head);
  const reads: Promise<IntakeResult>[] = [];
  // Each intake's share done, and the files that makes of the drop.
  const shares = slices.map(() => 0);
  let told = 0;
  const tell = () => {
    const read = slices.reduce((n, slice, at) => n + Math.floor((shares[at] ?? 0) * slice.length), 0);
    if (read <= told) return;
    told = read;
    onRead?.(read);
  };
  const share = (at: number, value: number) => {
    shares[at] = Math.max(shares[at] ?? 0, Math.min(1, value));
    tell();
  };
  // The drop's own event ends first; the page shows the progress before any file is asked.
  await nextTask(); // the page draws and takes input in between
  // Each intake goes as soon as its bytes are read: the engine starts on the
  // first while the page reads the next. No file is asked its size first (a
  // picked file answers that with a blocking call to the system, a month's
  // drop held the page for half a second); the bytes read here and not yet
  // taken by the engine are counted as they come, in waves, and stay under a
  // bound: past it the page waits for the engine's answers, and when the
  // engine has nothing left to answer (one intake alone passes the bound)
  // the rest of that intake goes as files, for the engine to read in its turn.
  const sizes: number[] = [];
  let answered = 0;
  const ahead = () => sizes.slice(answered).reduce((n, size) => n + size, 0);
  const room = async (reading: number) => {
    while (answered < reads.length && ahead() + reading >= limit) {
      await reads[answered];
      answered += 1;
    }
    return ahead() + reading < limit;
  };
  for (const [at, slice] of slices.entries()) {
    // An intake's share: half its bytes read here, half the engine reading
    // them (the engine's share covers the files it gets as files).
    let got = 0;
    const onEach = () => share(at, ++got / slice.length / 2);
    const intake: IngestFile[] = [];
    let size = 0;
    for (let from = 0; from < slice.length; from += readWave) {
      if (!(await room(size))) {
        intake.push(...slice.slice(from).map((file) => ({ name: file.name, file })));
        break;
      }
      const wave = await intakeBytes(slice.slice(from, from + readWave), onEach);
      for (const file of wave) if ('buffer' in file) size += file.buffer.byteLength;
      intake.push(...wave);
    }
    sizes.push(size);
    const byPage = got / slice.length / 2;
    const engineShare = (value: number) => share(at, byPage + value * (1 - byPage));
    reads.push(readIntake(slice, engine, fallback, now, true, engineShare, intake));
  }
  for (const [at, read] of reads.entries()) {
    const result = await read;
    share(at, 1);
    onIntake(result, slices[at]?.length ?? 0);
  }
}

/**
 * The note on a drop's remittance files beyond the analysed ones: how many
 * of `added` (the drop's files) stand past the first 500 of `remits`; none
 * when all of them are analysed.
 */
export function leftOutNote(remits: readonly { handle: number }[], added: ReadonlySet<number>): ParseErrorLine | null {
  const left = remits.slice(analysisFileLimit).filter((file) => added.has(file.handle)).length;
  if (left === 0) return null;
  return {
    name: `${formatCount(left)} ERA file${left === 1 ? '' : 's'} not analysed`,
    message: `Only the first ${analysisFileLimit} ERA files are analysed.`,
    info: true,
  };
}

/** How many names a line that counts files shows before "and n more". */
const namesShown = 3;

/**
 * A drop's files that were already loaded, as one line: the engine's own
 * line for a single file; for more, their count, the first names and the
 * whole list to open. None when there are none.
 */
export function alreadyLoadedNote(lines: readonly { name: string; message: string }[]): ParseErrorLine | null {
  const [first] = lines;
  if (first === undefined) return null;
  if (lines.length === 1) return { name: first.name, message: first.message, info: true };
  const names = lines.map((line) => line.name);
  const rest = names.length - namesShown;
  const shown = names.slice(0, namesShown).join(', ');
  return {
    name: `${formatCount(names.length)} files already loaded`,
    message: rest > 0 ? `${shown} and ${formatCount(rest)} more` : shown,
    info: true,
    names,
  };
}

export interface IntakeProgress {
  /** Files whose intake has been read, of every drop under way. */
  read: number;
  total: number;
}

/** The progress line: the files read while reading, then the analysis. */
export function progressLine(progress: IntakeProgress, reading: boolean): string {
  if (!reading) return 'Analysing…';
  return `Reading ${formatCount(progress.read)} of ${formatCount(progress.total)} file${progress.total === 1 ? '' : 's'}…`;
}
