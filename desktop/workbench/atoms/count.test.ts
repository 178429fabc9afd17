import { describe, expect, it } from 'vitest';

import { formatCount } from './count';

describe('counts on screen', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [56645, '56,645'],
    [50000, '50,000'],
    [1234567, '1,234,567'],
    [-1500, '-1,500'],
  ])('%d reads %s', (count, text) => {
    expect(formatCount(count)).toBe(text);
  });
});
