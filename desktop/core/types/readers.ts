// Records of the X12 segment reader and the money and CSV functions, with
// the field names the core writes.

/** Money is always whole cents. */
export type Cents = number;

export interface Delimiters {
  element: string;
  component: string;
  /** "\n" means one segment per line. */
  segment: string;
  /** Only when the interchange header declares one. */
  repetition: string | null;
}

export interface Segment {
  /** Position among the kept segments of the file. */
  index: number;
  /** Upper-cased, 2 or 3 characters A-Z or 0-9. */
  id: string;
  /** [0] is the id; the rest exactly as written. */
  elements: string[];
  raw: string;
}

export interface PersonName {
  last: string;
  first: string;
  middle: string;
  idQualifier: string;
  id: string;
}

export type IssueSeverity = 'error' | 'warning';

export interface Issue {
  severity: IssueSeverity;
  code: string;
  message: string;
  segmentIndex?: number;
  hint?: string;
}

export interface DetectedDelimiters {
  delimiters: Delimiters;
  /** The delimiters came from an interchange header. */
  hasIsa: boolean;
}

export interface SplitResult extends DetectedDelimiters {
  segments: Segment[];
}

/** Rows of cells, each cell exactly as written. */
export type CsvRows = string[][];

export type CsvDelimiter = ',' | '\t' | ';' | '|';

/** The name a reader's refusal of a whole file carries. */
export const X12_FATAL_ERROR = 'X12FatalError';
