// Wrappers of the dispatcher's bindings: one file (already out of its
// archive) to its ParseEntry, plus decoding and sniffing on their own.
import { coreModule } from './load';
import type { FileType, ParseEntry } from './types';

declare module './module' {
  interface CoreModule {
    readFile(name: string, bytes: Uint8Array, counter: number): { entryJson: string; counter: number };
    decodeText(bytes: Uint8Array): string;
    sniffFileType(text: string): string;
  }
}

/**
 * Reads one file. `counter` is the reader's file-id counter; the result
 * carries it raised by one for every X12 file. Never throws for bad input.
 */
export function readFile(name: string, bytes: Uint8Array, counter: number): { entry: ParseEntry; counter: number } {
  const result = coreModule().readFile(name, bytes, counter);
  return { entry: JSON.parse(result.entryJson) as ParseEntry, counter: result.counter };
}

/** Strict UTF-8 without a leading byte-order mark, else windows-1252. */
export function decodeText(bytes: Uint8Array): string {
  return coreModule().decodeText(bytes);
}

export function sniffFileType(text: string): FileType {
  return coreModule().sniffFileType(text) as FileType;
}
