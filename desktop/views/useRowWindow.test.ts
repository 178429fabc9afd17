import { describe, expect, it } from 'vitest';

import { pageAround, windowFor } from './useRowWindow';

describe('row window', () => {
  it.each([
    ['the top of a long list', 0, 600, 1000, { start: 0, end: 16 }],
    ['scrolled down', 6000, 600, 1000, { start: 94, end: 116 }],
    ['the end of the list', 59_700, 600, 1000, { start: 989, end: 1000 }],
    ['a short list', 0, 600, 4, { start: 0, end: 4 }],
    ['an empty list', 0, 600, 0, { start: 0, end: 0 }],
  ])('draws only the rows on screen and a few around them: %s', (_name, scrollTop, viewport, total, expected) => {
    expect(windowFor(scrollTop, viewport, { rowHeight: 60, total })).toEqual(expected);
  });

  it('asks for whole blocks, so small scrolls ask nothing new', () => {
    expect(pageAround({ start: 0, end: 16 })).toEqual({ offset: 0, limit: 50 });
    expect(pageAround({ start: 94, end: 116 })).toEqual({ offset: 50, limit: 100 });
    expect(pageAround({ start: 40, end: 49 })).toEqual(pageAround({ start: 41, end: 50 }));
  });
});
