/** Cents as plain dollars: two decimals, "-" when negative, no "$" and no grouping. */
export function plainDollars(cents: number): string {
  const abs = Math.abs(cents);
  return `${cents < 0 ? '-' : ''}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}
