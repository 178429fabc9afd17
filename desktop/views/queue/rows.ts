// How a queue row and its detail row present an item: the cluster chips,
// the recoverable cell, the code lines, the evidence line and the totals.
import type { Cents, EvidenceTier, RecoveryTotals, SystemicPattern } from '../../core/types';
import type { CodeLookup } from '../../codes/lookup';
import { formatCount } from '../../workbench/atoms/count';

export const maxClusterChips = 5;

export interface ClusterChip {
  id: string;
  code: string;
  /** What follows the code: " · ", the payer and the count in brackets. */
  rest: string;
  hint: string;
  query: string;
}

export function clusterChips(patterns: readonly SystemicPattern[]): ClusterChip[] {
  return patterns.slice(0, maxClusterChips).map((p) => ({
    id: p.id,
    code: p.code,
    rest: ` · ${p.payer} (${formatCount(p.count)})`,
    hint: p.hint,
    query: p.filterQuery,
  }));
}

interface RecoverableFacts {
  expired: boolean;
  recoverable: Cents;
  appealability: number;
}

export type RecoverableCell =
  { kind: 'needs-proof' } | { kind: 'amount'; cents: Cents; confidence: string | null; expired: boolean };

/**
 * An expired item whose amount is gone shows "$0.00" and that it needs
 * filing proof. An expired takeback keeps its amount (the totals count it),
 * so it shows that amount rather than a zero the totals contradict.
 */
export function recoverableCell(item: RecoverableFacts): RecoverableCell {
  if (item.expired && item.recoverable === 0) return { kind: 'needs-proof' };
  const confidence = item.appealability < 1 ? `×${item.appealability} confidence` : null;
  return { kind: 'amount', cents: item.recoverable, confidence, expired: item.expired };
}

/** "Score " and the score in hundreds, halves rounded upwards (123450 gives 1235). */
export function scoreText(score: number): string {
  return `Score ${Math.floor(score / 100 + 0.5)}`;
}

export interface CodeLine {
  code: string;
  text: string;
  patientResponsibility: boolean;
  scenario: string | null;
}

/** One line per code that either table knows; the reason code's title wins over the remark's text. */
export function codeLines(codes: readonly string[], lookup: CodeLookup): CodeLine[] {
  const lines: CodeLine[] = [];
  for (const code of codes) {
    const parts = code.split('-');
    const group = parts[0] ?? '';
    const carc = parts.length > 1 ? lookup.carc(parts[1] ?? '') : undefined;
    const rarc = lookup.rarc(code);
    if (!carc && !rarc) continue;
    lines.push({
      code,
      text: carc?.title ?? rarc?.text ?? '',
      patientResponsibility: group === 'PR',
      scenario: lookup.scenario(carc?.coreScenario)?.label ?? null,
    });
  }
  return lines;
}

export type Tone = 'neutral' | 'brand' | 'ok' | 'warn' | 'bad';

export function evidenceTone(tier: EvidenceTier): Tone {
  return tier === 'contract' ? 'ok' : tier === 'mpfs' ? 'brand' : 'neutral';
}

export interface TotalsLine {
  listed: string;
  suspected: Cents;
  confirmed: Cents;
  recovered: Cents;
}

/** The count and the suspected sum are of the listed items; confirmed and recovered of every item. */
export function totalsLine(listed: number, listedRecoverable: Cents, totals: RecoveryTotals): TotalsLine {
  return {
    listed: `${formatCount(listed)} items · Suspected (est.) `,
    suspected: listedRecoverable,
    confirmed: totals.confirmedCents,
    recovered: totals.recoveredCents,
  };
}
