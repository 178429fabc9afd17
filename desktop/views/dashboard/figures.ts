// The texts of the dashboard's figures: the tie-out card, the key-figure
// hints, the deadline alert and the outcome bars.
import { formatCents } from '../../core/bindings';
import type { AnalysisSummary, Cents, LineClass, MatchSummary } from '../../core/types';
import { formatCount } from '../../workbench/atoms/count';
import { plural } from '../format';

export interface TieOut {
  value: string;
  tone: 'ok' | 'bad' | 'muted';
  line: string;
}

export function tieOut(summary: AnalysisSummary, match: MatchSummary, warnings: number): TieOut {
  const balanced = summary.unbalancedPayments === 0;
  let line = `${formatCount(summary.payments)} payments · ${formatCount(warnings)} ${plural(warnings, 'warning')}`;
  if (match.duplicateRemitPayments > 0) line += ` · ${formatCount(match.duplicateRemitPayments)} dup ERA`;
  // Nothing to tie out is no balance: claims alone have no ERA payment.
  if (summary.payments === 0) return { value: 'No ERA payments', tone: 'muted', line };
  return {
    value: balanced ? 'Balanced ✓' : `${formatCount(summary.unbalancedPayments)} off`,
    tone: balanced ? 'ok' : 'bad',
    line,
  };
}

export function suspectedHint(itemCount: number, expiredAmount: Cents): string {
  return expiredAmount > 0
    ? // Grouped like the card's own amount: a month lost to deadlines runs to eight figures.
      `${formatCount(itemCount)} items · ${formatCents(expiredAmount)} past filing`
    : `${formatCount(itemCount)} work items · verify before appeal`;
}

export function countHint(count: number, tail: string): string {
  return `${formatCount(count)} ${plural(count, 'item')} ${tail}`;
}

export interface DeadlineAlertFacts {
  due: number;
  critical: number;
  atRisk: Cents;
}

/** The alert's bold lead, or null when nothing is due within 30 days. */
export function deadlineAlertLead(alert: DeadlineAlertFacts): string | null {
  if (alert.due === 0) return null;
  let text = `⚠ Appeal & timely-filing deadline alert: ${formatCount(alert.due)} open ${plural(alert.due, 'item')} due within 30 days`;
  if (alert.critical > 0) text += ` (${formatCount(alert.critical)} critical ≤14d)`;
  return text;
}

export interface OutcomeBar {
  cls: LineClass;
  label: string;
  count: number;
  /** Share of the service lines, 0 to 100. */
  percent: number;
  tone: 'ok' | 'muted' | 'brand';
}

export function outcomeBars(
  summary: AnalysisSummary,
  labels: readonly { key: LineClass; label: string }[],
): OutcomeBar[] {
  return labels.map(({ key, label }) => {
    const count = summary.byClass[key] ?? 0;
    return {
      cls: key,
      label,
      count,
      percent: summary.serviceLines > 0 ? (count / summary.serviceLines) * 100 : 0,
      tone: key === 'paid' ? 'ok' : key === 'reversal' || key === 'cob' ? 'muted' : 'brand',
    };
  });
}
