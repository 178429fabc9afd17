import { describe, expect, it } from 'vitest';

import { pageAround } from '../views/useRowWindow';
import { layoutCards } from './cardWindow';

// Cards of 200 pixels, every tenth one with a tall table of adjustments.
const height = (i: number) => (i % 10 === 9 ? 1000 : 200);

describe('card window', () => {
  it.each([
    ['the top of a long list', 0, 600, 1000, { start: 0, end: 6 }, 0],
    ['over a tall card', 3000, 600, 1000, { start: 9, end: 17 }, 1800],
    ['the end of the list', 279_400, 600, 1000, { start: 998, end: 1000 }, 278_800],
    ['a short list', 0, 600, 3, { start: 0, end: 3 }, 0],
    ['an empty list', 0, 600, 0, { start: 0, end: 0 }, 0],
  ])(
    'draws the cards on screen and a few hundred pixels around them: %s',
    (_name, top, viewport, total, window, before) => {
      const layout = layoutCards(top, viewport, total, height, 600);
      expect(layout.window).toEqual(window);
      expect(layout.before).toBe(before);
      // The spaces and the drawn cards add up to the whole list.
      let drawn = 0;
      for (let i = layout.window.start; i < layout.window.end; i++) drawn += height(i);
      let whole = 0;
      for (let i = 0; i < total; i++) whole += height(i);
      expect(layout.before + drawn + layout.after).toBe(whole);
    },
  );

  it('asks the cards it draws in whole blocks', () => {
    const { window } = layoutCards(3000, 600, 1000, height, 600);
    const block = pageAround(window, 20);
    expect(block.offset).toBeLessThanOrEqual(window.start);
    expect(block.offset + block.limit).toBeGreaterThanOrEqual(window.end);
  });
});
