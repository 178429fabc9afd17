// The trends tab's rows come from the engine; this is what the tab draws
// from them.
import type { TrendRow } from '../core/types';

/** Bar widths in percent of the track: every month shows at least a sliver. */
export function trendBars(rows: TrendRow[]): { deposits: number; recoverable: number }[] {
  const scale = Math.max(1, ...rows.map((row) => row.deposits), ...rows.map((row) => row.recoverable));
  return rows.map((row) => ({
    deposits: Math.max(2, Math.round((row.deposits / scale) * 100)),
    recoverable: Math.max(1, Math.round((row.recoverable / scale) * 100)),
  }));
}

export function percentText(rate: number): string {
  return `${rate.toFixed(1)}%`;
}
