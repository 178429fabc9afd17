import { describe, expect, it } from 'vitest';

import { actionsWidth, fitToolbar, twoLineWidth, type ToolbarMeasures } from './toolbarFit';

// Fixed buttons of 100 + 100, exports of 120, 60, 170, 90, a menu button of 80, gaps of 8;
// the info part 300 wide, 220 with its summary in two lines.
const base: ToolbarMeasures = {
  width: 0,
  info: 300,
  infoWrapped: 220,
  fixed: [100, 100],
  exports: [120, 60, 170, 90],
  more: 80,
  gap: 8,
  keep: 1,
};

describe('fitToolbar', () => {
  it('adds the gaps between the items it counts', () => {
    // 200 + 440 and five gaps; with two exports moved, 200 + 180 + 80 and four gaps.
    expect(actionsWidth(base, 4)).toBe(680);
    expect(actionsWidth(base, 2)).toBe(492);
  });

  it.each([
    ['everything on one line', 300 + 8 + 680, { rows: false, shown: 4, wrapped: false }],
    [
      'short of that: the summary in two lines keeps every export',
      300 + 8 + 678,
      { rows: false, shown: 4, wrapped: true },
    ],
    ['the summary in two lines, to the pixel', 220 + 8 + 680, { rows: false, shown: 4, wrapped: true }],
    [
      'shorter still: the summary on one line, exports in the menu',
      220 + 8 + 678,
      { rows: false, shown: 2, wrapped: false },
    ],
    ['the line holds only the first export and the menu', 300 + 8 + 432, { rows: false, shown: 1, wrapped: false }],
    ['too narrow for one line: the buttons on their own row, all shown', 700, { rows: true, shown: 4, wrapped: false }],
    ['their own row too narrow: exports move into the menu there', 675, { rows: true, shown: 3, wrapped: false }],
    ['narrower than the least: the kept export and the menu', 200, { rows: true, shown: 1, wrapped: false }],
  ])('%s', (_, width, expected) => {
    expect(fitToolbar({ ...base, width })).toEqual(expected);
  });

  it('never sets a summary in two lines that is no narrower', () => {
    expect(fitToolbar({ ...base, infoWrapped: 300, width: 300 + 8 + 678 })).toEqual({
      rows: false,
      shown: 3,
      wrapped: false,
    });
  });

  it('shows everything before it has been measured', () => {
    const zero = { ...base, info: 0, infoWrapped: 0, fixed: [0, 0], exports: [0, 0, 0, 0], more: 0, gap: 0 };
    expect(fitToolbar(zero)).toEqual({ rows: false, shown: 4, wrapped: false });
  });
});

describe('twoLineWidth', () => {
  it.each([
    ['one piece cannot break', [90], 0, 90],
    ['two pieces: the longer one', [90, 60], 4, 90],
    ['broken where the longer line is shortest', [80, 80, 70, 95, 50], 5, 70 + 5 + 95 + 5 + 50],
    ['no pieces', [], 5, 0],
  ])('%s', (_, pieces, space, width) => {
    expect(twoLineWidth(pieces, space)).toBe(width);
  });
});
