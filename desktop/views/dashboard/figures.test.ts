import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../../core';
import type { AnalysisSummary, LineClass, MatchSummary } from '../../core/types';
import { countHint, deadlineAlertLead, outcomeBars, suspectedHint, tieOut } from './figures';

const classes: LineClass[] = [
  'reversal',
  'cob',
  'downcode',
  'co45_zero',
  'denial',
  'partial_denial',
  'underpayment',
  'paid',
];
const byClass = Object.fromEntries(classes.map((c) => [c, 0])) as Record<LineClass, number>;
const summary = (over: Partial<AnalysisSummary>): AnalysisSummary =>
  ({ payments: 1, unbalancedPayments: 0, serviceLines: 0, byClass, ...over }) as AnalysisSummary;
const match = (dups: number): MatchSummary => ({
  exact: 0,
  lowConfidence: 0,
  multipleCandidates: 0,
  unmatchedRemits: 0,
  duplicateRemitPayments: dups,
  mpfsSkippedNon2026: 0,
});

describe('tie-out card', () => {
  it.each([
    [{ unbalancedPayments: 0, payments: 1 }, 0, 0, 'Balanced ✓', 'ok', '1 payments · 0 warnings'],
    [{ unbalancedPayments: 1, payments: 3 }, 1, 1, '1 off', 'bad', '3 payments · 1 warning · 1 dup ERA'],
    [{ unbalancedPayments: 2, payments: 4 }, 2, 2, '2 off', 'bad', '4 payments · 2 warnings · 2 dup ERA'],
    [{ unbalancedPayments: 0, payments: 0 }, 0, 0, 'No ERA payments', 'muted', '0 payments · 0 warnings'],
  ])('%o with %d warnings', (over, warnings, dups, value, tone, line) => {
    expect(tieOut(summary(over), match(dups), warnings)).toEqual({ value, tone, line });
  });
});

describe('key-figure hints', () => {
  beforeAll(async () => {
    await loadCore();
  });

  it('names the expired amount only when there is one', () => {
    expect(suspectedHint(12, 0)).toBe('12 work items · verify before appeal');
    expect(suspectedHint(12, 15230)).toBe('12 items · $152.30 past filing');
    expect(suspectedHint(1500, 1087500000)).toBe('1,500 items · $10,875,000.00 past filing');
    expect(countHint(1, 'confirmed / in appeal')).toBe('1 item confirmed / in appeal');
    expect(countHint(0, 'marked recovered')).toBe('0 items marked recovered');
    expect(suspectedHint(56645, 0)).toBe('56,645 work items · verify before appeal');
    expect(countHint(1250, 'marked recovered')).toBe('1,250 items marked recovered');
  });
});

describe('deadline alert', () => {
  it.each([
    [{ due: 0, critical: 0, atRisk: 0 }, null],
    [{ due: 1, critical: 0, atRisk: 100 }, '⚠ Appeal & timely-filing deadline alert: 1 open item due within 30 days'],
    [
      { due: 3, critical: 2, atRisk: 100 },
      '⚠ Appeal & timely-filing deadline alert: 3 open items due within 30 days (2 critical ≤14d)',
    ],
  ])('%o', (alert, text) => {
    expect(deadlineAlertLead(alert)).toBe(text);
  });
});

describe('outcome bars', () => {
  const labels = classes.map((key) => ({ key, label: key }));

  it('are empty with no service lines', () => {
    expect(outcomeBars(summary({}), labels).map((bar) => [bar.count, bar.percent])).toEqual(classes.map(() => [0, 0]));
  });

  it('fill to the share of the service lines, coloured by class', () => {
    const bars = outcomeBars(summary({ serviceLines: 8, byClass: { ...byClass, paid: 6, cob: 2 } }), labels);
    expect(bars.find((b) => b.cls === 'paid')).toMatchObject({ percent: 75, tone: 'ok', count: 6 });
    expect(bars.find((b) => b.cls === 'cob')).toMatchObject({ percent: 25, tone: 'muted' });
    expect(bars.find((b) => b.cls === 'denial')).toMatchObject({ percent: 0, tone: 'brand' });
  });
});
