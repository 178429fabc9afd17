// Values the workbench derives from its state, apart from what the engine
// computes: the isolate candidates, the incoming notice, the export names.
import type { Workspace } from '../core/types';
import type { IncomingBatch } from '../bridge';
import type { RemitSummary } from '../engine';
import { formatCount } from './atoms/count';

export interface IsolateCandidate {
  /** The payee's TIN, else its NPI, trimmed. */
  key: string;
  /** The payee's name, or "TIN " and the key when it has none. */
  name: string;
}

/** Payees of the analysed files, in first-seen order, that no workspace has as its TIN. */
export function isolateCandidates(
  remits: readonly RemitSummary[],
  workspaces: readonly Workspace[],
): IsolateCandidate[] {
  const tins = new Set(workspaces.map((ws) => ws.tin));
  const seen = new Map<string, string>();
  for (const file of remits) {
    for (const payee of file.payees) {
      const key = (payee.tin !== '' ? payee.tin : payee.npi).trim();
      if (key === '' || seen.has(key)) continue;
      seen.set(key, payee.name !== '' ? payee.name : `TIN ${key}`);
    }
  }
  return [...seen].filter(([key]) => !tins.has(key)).map(([key, name]) => ({ key, name }));
}

function firstNames(batch: IncomingBatch): string {
  const names = batch.files.slice(0, 3).map((file) => file.name);
  return names.join(', ') + (batch.files.length > 3 ? '…' : '');
}

export function incomingNoticeText(batch: IncomingBatch): string {
  const count = batch.files.length;
  if (batch.source === 'watch')
    return `${formatCount(count)} new file${count === 1 ? '' : 's'} imported from your watch folder: ${firstNames(batch)}`;
  return `Opened ${firstNames(batch)}`;
}

export type ExportKind = 'workbook' | 'linesCsv' | 'deadlines' | 'monthlyReport' | 'rawX12';

/** The saved file's name for an export made on `date` (UTC, YYYY-MM-DD). */
export function exportName(kind: ExportKind, date: string, masked: boolean): string {
  const redacted = masked ? '_redacted' : '';
  switch (kind) {
    case 'workbook':
      return `quorvial_${date}${redacted}.xlsx`;
    case 'linesCsv':
      return `quorvial_lines_${date}${redacted}.csv`;
    case 'deadlines':
      return `quorvial_deadlines_${date}.ics`;
    case 'monthlyReport':
      return `quorvial_monthly_report_${date}${redacted}.pdf`;
    case 'rawX12':
      return `quorvial_raw_${masked ? 'redacted' : 'original'}_${date}.txt`;
  }
}

export function utcDate(nowMs: number): string {
  return new Date(nowMs).toISOString().slice(0, 10);
}
