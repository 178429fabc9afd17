// The one entry point for every loaded file: archives expanded, at most 200
// files read, each handed to the core's dispatcher, one ParseEntry per
// outcome. It never fails as a whole.
import { readFile } from '../core/dispatch';
import type { ParseEntry, ParseFile } from '../core/types';
import { looksLikeZip, readZip, type Allocate } from './zip';

export const maxFilesPerParse = 200;

type ErrorEntry = Extract<ParseEntry, { type: 'error' }>;

/** Reads files to entries of type E (ParseEntry, or what the engine keeps of them), errors included. */
export interface FileReader<E = ParseEntry> {
  /** `onRead` hears how many of the files (archive members counted) are read, of how many, after each. */
  parseFiles(files: ParseFile[], onRead?: (read: number, total: number) => void): (E | ErrorEntry)[];
}

/** Reads one file out of its archive, raising the counter for every X12 file. */
export type ReadOne<E> = (name: string, bytes: Uint8Array, counter: number) => { entry: E; counter: number };

function bytesOf(buffer: ArrayBuffer | Uint8Array): Uint8Array {
  return buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * A reader instance with its own file-id counter (the worker has one, the
 * page module another). `read` is the core call, replaceable in tests;
 * `allocate` gives the buffers archive members are written into.
 */
export function createReader(): FileReader;
export function createReader<E>(read: ReadOne<E>, allocate?: Allocate): FileReader<E>;
export function createReader<E>(read?: ReadOne<E>, allocate?: Allocate): FileReader<E> {
  const readOne = read ?? (readFile as unknown as ReadOne<E>);
  let counter = 0;
  return {
    parseFiles(files, onRead) {
      const archiveErrors: ErrorEntry[] = [];
      // A member that cannot be read keeps its place in the expanded list
      // (and its slot under the cap) with its error entry.
      const expanded: { name: string; bytes: Uint8Array; error?: string }[] = [];
      // Members past the cap are counted from the archive's listing; they
      // are never inflated.
      let beyond = 0;
      // The size bound of archives holds for the whole drop.
      const drop = { inflated: 0 };
      for (const file of files) {
        const bytes = bytesOf(file.buffer);
        if (!looksLikeZip(file.name, bytes)) {
          if (expanded.length < maxFilesPerParse) expanded.push({ name: file.name, bytes });
          else ++beyond;
          continue;
        }
        try {
          const contents = readZip(file.name, bytes, Math.max(0, maxFilesPerParse - expanded.length), drop, allocate);
          expanded.push(...contents.members);
          beyond += contents.beyond;
        } catch (error) {
          archiveErrors.push({ type: 'error', name: file.name, message: `Could not open zip: ${messageOf(error)}` });
        }
      }
      const entries: (E | ErrorEntry)[] = archiveErrors;
      for (const [at, file] of expanded.entries()) {
        if (file.error !== undefined) {
          entries.push({ type: 'error', name: file.name, message: `Could not open zip: ${file.error}` });
        } else {
          try {
            const result = readOne(file.name, file.bytes, counter);
            counter = result.counter;
            entries.push(result.entry);
          } catch (error) {
            // The core itself failed (out of memory, a trap): the file still
            // gets its entry and the next one is read.
            entries.push({ type: 'error', name: file.name, message: `Parse failed: ${messageOf(error)}` });
          }
        }
        onRead?.(at + 1, expanded.length);
      }
      if (beyond > 0) {
        entries.push({
          type: 'error',
          name: `${beyond} more files`,
          message: 'Only the first 200 files were read.',
        });
      }
      return entries;
    },
  };
}

// The page module's own instance, for the sample data and when no worker
// could be made.
const pageReader = createReader();

export function parseFiles(files: ParseFile[]): ParseEntry[] {
  return pageReader.parseFiles(files);
}
