/**
 * A count as the screen shows it: thousands separated by commas (56,645).
 * Only for display; files keep their numbers plain.
 */
export function formatCount(count: number): string {
  const sign = count < 0 ? '-' : '';
  const digits = String(Math.abs(Math.trunc(count)));
  return sign + digits.replace(/\B(?=(\d{3})+$)/g, ',');
}
