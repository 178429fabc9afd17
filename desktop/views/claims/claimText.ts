// Texts of the claims list and the claim drawer.
import type { LineClass } from '../../core/types';
import { formatCount } from '../../workbench/atoms/count';

const claimStatusShortLabels: Record<string, string> = {
  '1': 'Primary',
  '2': 'Secondary',
  '3': 'Tertiary',
  '4': 'Denied',
  '19': 'Primary, fwd',
  '20': 'Secondary, fwd',
  '21': 'Tertiary, fwd',
  '22': 'Reversal',
  '23': 'Not our claim, fwd',
  '25': 'Predetermination',
};

/** CLP02's short label; a code not in the table shows "?". */
export function claimStatusShort(status: string): string {
  return claimStatusShortLabels[status] ?? '?';
}

export function claimStatusTone(status: string): 'bad' | 'neutral' | 'ok' {
  return status === '4' ? 'bad' : status === '22' ? 'neutral' : 'ok';
}

export function outcomeTone(cls: LineClass): 'ok' | 'neutral' | 'warn' {
  return cls === 'paid' ? 'ok' : cls === 'reversal' || cls === 'cob' ? 'neutral' : 'warn';
}

/** Rows the list starts with, and how many each "Show more" adds. */
export const firstClaimRows = 200;
export const moreClaimRows = 500;

export function showMoreLabel(total: number, shown: number): string | null {
  const remaining = total - shown;
  return remaining > 0 ? `Show more (${formatCount(remaining)} remaining)` : null;
}

/** A line's head: the procedure, then "-" and the modifiers joined by "-". */
export function procedureHead(procedure: string, modifiers: readonly string[]): string {
  return modifiers.length > 0 ? `${procedure}-${modifiers.join('-')}` : procedure;
}

/** The badge beside a line's head about what was billed, or null. */
export function billedAsBadge(line: {
  procedure: string;
  originalProcedure: string;
  analysis: { submittedProcedure: string } | null;
}): string | null {
  if (line.originalProcedure !== '' && line.originalProcedure !== line.procedure)
    return `billed as ${line.originalProcedure}`;
  const submitted = line.analysis?.submittedProcedure ?? '';
  if (submitted !== '' && submitted !== line.procedure) return `837 billed ${submitted}`;
  return null;
}

/** How a raw segment is highlighted. */
export function segmentEmphasis(text: string): 'key' | 'adjustment' | 'plain' {
  if (text.startsWith('CLP') || text.startsWith('SVC')) return 'key';
  if (text.startsWith('CAS')) return 'adjustment';
  return 'plain';
}
