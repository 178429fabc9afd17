// What the host's incoming-file queue hands the page.
export type IncomingSource = 'open' | 'watch';

/** A file waiting in the host's queue. */
export interface IncomingFile {
  path: string;
  name: string;
  source: IncomingSource;
}

export interface IncomingBatch {
  files: File[];
  source: IncomingSource;
}
