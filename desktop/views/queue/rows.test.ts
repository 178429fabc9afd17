import { describe, expect, it } from 'vitest';

import type { CodeTables, SystemicPattern } from '../../core/types';
import { codeLookup } from '../../codes/lookup';
import { clusterChips, codeLines, recoverableCell, scoreText, totalsLine } from './rows';

const tables: CodeTables = {
  carc: [
    { code: '45', title: 'Charge exceeds fee schedule', category: 'contractual', groups: ['CO'] },
    { code: '1', title: 'Deductible amount', category: 'patient', groups: ['PR'] },
    { code: '16', title: 'Claim lacks information', category: 'appeal', groups: ['CO'], coreScenario: 'S1' },
  ],
  rarc: [
    { code: 'N290', text: 'Missing rendering provider', alert: false },
    { code: 'MA130', text: 'Incomplete claim', alert: false },
  ],
  coreScenarios: { S1: { id: 'S1', label: 'Scenario 1: missing information', summary: '' } },
  categoryLabels: {},
  categoryGuidance: {},
  groupCodeTexts: { CO: 'Contractual obligation' },
};

describe('detail row code lines', () => {
  it('gives a line only for codes the tables know, reason titles first, patient share and scenario marked', () => {
    const lines = codeLines(
      ['CO-45', 'PR-1', 'CO-16', 'N290', 'NO-835', 'CO-999', 'ma130', 'PLB-WO'],
      codeLookup(tables),
    );
    expect(lines).toEqual([
      { code: 'CO-45', text: 'Charge exceeds fee schedule', patientResponsibility: false, scenario: null },
      { code: 'PR-1', text: 'Deductible amount', patientResponsibility: true, scenario: null },
      {
        code: 'CO-16',
        text: 'Claim lacks information',
        patientResponsibility: false,
        scenario: 'Scenario 1: missing information',
      },
      { code: 'N290', text: 'Missing rendering provider', patientResponsibility: false, scenario: null },
      { code: 'ma130', text: 'Incomplete claim', patientResponsibility: false, scenario: null },
    ]);
  });
});

describe('queue cells', () => {
  it.each([
    [
      'an expired line item whatever its amount was',
      { expired: true, recoverable: 0, appealability: 0.6 },
      { kind: 'needs-proof' },
    ],
    [
      'an expired takeback that keeps its amount',
      { expired: true, recoverable: 9000, appealability: 1 },
      { kind: 'amount', cents: 9000, confidence: null, expired: true },
    ],
    [
      'a doubtful appeal',
      { expired: false, recoverable: 500, appealability: 0.85 },
      { kind: 'amount', cents: 500, confidence: '×0.85 confidence', expired: false },
    ],
    [
      'a sure appeal',
      { expired: false, recoverable: 500, appealability: 1 },
      { kind: 'amount', cents: 500, confidence: null, expired: false },
    ],
  ])('recoverable of %s', (_name, item, expected) => {
    expect(recoverableCell(item)).toEqual(expected);
  });

  it.each([
    [123450, 'Score 1235'],
    [123449.9, 'Score 1234'],
    [0, 'Score 0'],
    [50, 'Score 1'],
  ])('score %d reads %s', (score, text) => {
    expect(scoreText(score)).toBe(text);
  });
});

describe('controls', () => {
  const pattern = (n: number): SystemicPattern => ({
    id: `sys:${n}`,
    payer: `Payer ${n}`,
    code: 'CO-45',
    carcTitle: '',
    dimension: 'payer_code',
    dimensionValue: '',
    count: n,
    totalImpact: 0,
    claimIds: [],
    filterQuery: 'CO-45',
    hint: `hint ${n}`,
  });

  it('shows at most five cluster chips, in analysis order', () => {
    const chips = clusterChips([1, 2, 3, 4, 5, 6, 7].map(pattern));
    expect(chips.map((chip) => chip.id)).toEqual(['sys:1', 'sys:2', 'sys:3', 'sys:4', 'sys:5']);
    expect(chips[2]).toEqual({ id: 'sys:3', code: 'CO-45', rest: ' · Payer 3 (3)', hint: 'hint 3', query: 'CO-45' });
  });

  it('totals: count and suspected over the listed items, confirmed and recovered over all', () => {
    const totals = {
      suspectedCents: 99999,
      confirmedCents: 3000,
      recoveredCents: 1200,
      confirmedCount: 2,
      recoveredCount: 1,
    };
    expect(totalsLine(4, 5150, totals)).toEqual({
      listed: '4 items · Suspected (est.) ',
      suspected: 5150,
      confirmed: 3000,
      recovered: 1200,
    });
  });
});
