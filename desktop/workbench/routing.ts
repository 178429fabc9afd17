// Puts the entries of one intake into the workbench's lists.
import { makePendingCsvImport } from '../core/csvImport';
import type { CsvTemplate, PendingCsvImport } from '../core/types';
import type { AckSummary, IngestEntry, RemitSummary, SubmissionSummary } from '../engine';
import type { ParseErrorLine, WorkbenchState } from './state';

export type MakePending = (name: string, rows: string[][], templates: CsvTemplate[]) => PendingCsvImport;

/**
 * Sorts the entries by type and appends them (or, with `replace`, makes them
 * the lists); CSV rows wait for their column mapping, opened with a saved
 * template's mapping when one fits the header. `loadedAt` is set even when
 * no entry came.
 */
export function routeParseEntries(
  s: WorkbenchState,
  entries: readonly IngestEntry[],
  replace: boolean,
  templates: CsvTemplate[],
  nowMs: number,
  makePending: MakePending = makePendingCsvImport,
): WorkbenchState {
  const remits: RemitSummary[] = [];
  const submissions: SubmissionSummary[] = [];
  const acks: AckSummary[] = [];
  const pending: PendingCsvImport[] = [];
  const errors: ParseErrorLine[] = [];
  for (const entry of entries) {
    switch (entry.type) {
      case '835':
        remits.push(entry.file);
        break;
      case '837':
        submissions.push(entry.file);
        break;
      case 'ack':
        acks.push(entry.file);
        break;
      case 'csv':
        pending.push(makePending(entry.name, entry.rows, templates));
        break;
      case 'info':
        errors.push({ name: entry.name, message: entry.message, info: true });
        break;
      default:
        errors.push({ name: entry.name, message: entry.message });
    }
  }
  const next: WorkbenchState = replace
    ? { ...s, remits, submissions, acks, parseErrors: errors }
    : {
        ...s,
        remits: [...s.remits, ...remits],
        submissions: [...s.submissions, ...submissions],
        acks: [...s.acks, ...acks],
        parseErrors: [...s.parseErrors, ...errors],
      };
  if (pending.length > 0) next.pendingCsvs = [...s.pendingCsvs, ...pending];
  next.loadedAt = nowMs;
  // Files replaced under an open drawer could give another claim the same id.
  if (replace) next.openClaimId = null;
  return next;
}
