import { describe, expect, it } from 'vitest';

import { billedAsBadge, claimStatusShort, claimStatusTone, showMoreLabel } from './claimText';

describe('claims list', () => {
  it.each([
    ['1', 'Primary', 'ok'],
    ['4', 'Denied', 'bad'],
    ['22', 'Reversal', 'neutral'],
    ['25', 'Predetermination', 'ok'],
    ['5', '?', 'ok'],
  ])('status %s reads %s', (status, label, tone) => {
    expect([claimStatusShort(status), claimStatusTone(status)]).toEqual([label, tone]);
  });

  it('offers the rows not shown, until every row is', () => {
    expect(showMoreLabel(750, 200)).toBe('Show more (550 remaining)');
    expect(showMoreLabel(750, 700)).toBe('Show more (50 remaining)');
    expect(showMoreLabel(750, 1200)).toBeNull();
    expect(showMoreLabel(0, 200)).toBeNull();
  });
});

describe('service line head', () => {
  it.each([
    [
      'the payer names the billed code',
      { procedure: '99214', originalProcedure: '99215', analysis: null },
      'billed as 99215',
    ],
    [
      'the 837 line was another code',
      { procedure: '99214', originalProcedure: '', analysis: { submittedProcedure: '99215' } },
      '837 billed 99215',
    ],
    [
      'the payer repeats the paid code',
      { procedure: '99214', originalProcedure: '99214', analysis: { submittedProcedure: '99214' } },
      null,
    ],
    ['nothing else is known', { procedure: '99214', originalProcedure: '', analysis: null }, null],
  ])('%s', (_name, line, badge) => {
    expect(billedAsBadge(line)).toBe(badge);
  });
});
