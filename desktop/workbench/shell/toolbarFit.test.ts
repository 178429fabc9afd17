import { describe, expect, it } from 'vitest';

import { actionsWidth, fitToolbar, type ToolbarMeasures } from './toolbarFit';

// Fixed buttons of 100 + 100, exports of 120, 60, 170, 90, a menu button of 80, gaps of 8.
const base: ToolbarMeasures = {
  width: 0,
  info: 300,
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
    ['everything on one line', 300 + 8 + 680, { rows: false, shown: 4 }],
    ['two pixels short: the last export goes into the menu', 300 + 8 + 678, { rows: false, shown: 3 }],
    ['the line holds only the first export and the menu', 300 + 8 + 432, { rows: false, shown: 1 }],
    ['too narrow for one line: the buttons on their own row, all shown', 700, { rows: true, shown: 4 }],
    ['their own row too narrow: exports move into the menu there', 675, { rows: true, shown: 3 }],
    ['narrower than the least: the kept export and the menu', 200, { rows: true, shown: 1 }],
  ])('%s', (_, width, expected) => {
    expect(fitToolbar({ ...base, width })).toEqual(expected);
  });

  it('shows everything before it has been measured', () => {
    const zero = { ...base, info: 0, fixed: [0, 0], exports: [0, 0, 0, 0], more: 0, gap: 0 };
    expect(fitToolbar(zero)).toEqual({ rows: false, shown: 4 });
  });
});
