import { describe, expect, it } from 'vitest';

import { chipWidth, fitChips, fitColumns } from './tableLayout';

describe('column widths', () => {
  const columns = [
    { name: 'a', min: 100 },
    { name: 'b', min: 50, grow: 3 },
    { name: 'c', min: 80, grow: 1 },
  ];

  it.each([
    ['a box narrower than the minimums', 120, [100, 50, 80]],
    ['a box of exactly the minimums', 230, [100, 50, 80]],
    ['the rest shared by weight', 630, [100, 350, 180]],
    ['rounding left-overs to the first growing column', 233, [100, 53, 80]],
    ['no box yet (0 before layout)', 0, [100, 50, 80]],
  ])('%s', (_name, available, expected) => {
    const widths = fitColumns(columns, available);
    expect(widths).toEqual(expected);
    if (available >= 230) expect(widths.reduce((a, b) => a + b, 0)).toBe(available);
  });

  it('keeps the minimums when no column grows', () => {
    expect(fitColumns([{ name: 'a', min: 40 }], 900)).toEqual([40]);
  });
});

describe('code chips within two lines', () => {
  // Two six-character chips and their gap.
  const twoWide = chipWidth('CO-197') * 2 + 4;

  it.each([
    ['four short codes in two lines', ['CO-16', 'N290', 'MA01', 'CO-45'], twoWide, 4, 0],
    ['nothing to fit', [], twoWide, 0, 0],
    ['a long code on a line of its own', ['NO-835', '277CA-A7:21'], twoWide, 2, 0],
    ['"+n" stands for what does not fit', ['CO-197', 'CO-151', 'N640', '277CA-A7:21'], twoWide, 3, 1],
    ['a narrow cell shows one chip and "+n"', ['CO-197', 'CO-151', 'N640'], chipWidth('CO-197'), 1, 2],
  ])('%s', (_name, codes, width, shown, hidden) => {
    const fit = fitChips(codes, width);
    expect(fit.shown).toEqual(codes.slice(0, shown));
    expect(fit.hidden).toBe(hidden);
  });
});
