// Small text rules the recovery views share.
import type { Cents } from '../core/types';

/** Cents as dollars with two decimals, "-" before a negative amount, no "$" and no grouping (−250 gives -2.50). */
export function plainDollars(cents: Cents): string {
  const sign = cents < 0 ? '-' : '';
  const abs = Math.abs(cents);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** The word with an "s" unless the count is exactly 1. */
export function plural(count: number, word: string): string {
  return count === 1 ? word : `${word}s`;
}
