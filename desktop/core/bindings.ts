// Typed wrappers of the money, CSV and X12 segment bindings. JSON from the
// core is decoded once per call. Errors come through as script Errors; a
// file the reader refuses keeps the name "X12FatalError".
import { coreModule } from './load';
import type { FormatCentsOptions } from './module';
import type { Cents, CsvDelimiter, CsvRows, DetectedDelimiters, SplitResult } from './types';
import { X12_FATAL_ERROR } from './types';

export type MoneyInput = string | number | null | undefined;

/** Money text (or a number) to cents; throws on text that is not money. */
export function parseCents(value: MoneyInput): Cents {
  return coreModule().parseCents(value);
}

/** Like parseCents, but null instead of an error. */
export function tryParseCents(value: MoneyInput): Cents | null {
  return coreModule().tryParseCents(value);
}

/** 123456 → "$1,234.56"; with sign, 500 → "+$5.00". */
export function formatCents(cents: Cents, options?: FormatCentsOptions): string {
  return coreModule().formatCents(cents, options);
}

export function parseCsv(text: string): CsvRows {
  return JSON.parse(coreModule().parseCsv(text)) as CsvRows;
}

export function sniffDelimiter(text: string): CsvDelimiter {
  return coreModule().sniffDelimiter(text) as CsvDelimiter;
}

export function splitSegments(text: string): SplitResult {
  return JSON.parse(coreModule().splitSegments(text)) as SplitResult;
}

export function detectDelimiters(text: string): DetectedDelimiters {
  return JSON.parse(coreModule().detectDelimiters(text)) as DetectedDelimiters;
}

export function isX12FatalError(error: unknown): error is Error {
  return error instanceof Error && error.name === X12_FATAL_ERROR;
}
