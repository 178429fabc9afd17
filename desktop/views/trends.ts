// The trends tab's rows come from the engine; this is what the tab draws
// from them.
import type { TrendRow } from '../core/types';

/**
 * Bar widths in percent of the track. A month with nothing (or a net
 * outflow) draws no bar at all, so it cannot be mistaken for a small amount;
 * any amount above zero shows at least a sliver.
 */
export function trendBars(rows: TrendRow[]): { deposits: number; recoverable: number }[] {
  const scale = Math.max(1, ...rows.map((row) => row.deposits), ...rows.map((row) => row.recoverable));
  const width = (value: number, least: number) => (value > 0 ? Math.max(least, Math.round((value / scale) * 100)) : 0);
  return rows.map((row) => ({ deposits: width(row.deposits, 2), recoverable: width(row.recoverable, 1) }));
}

/** "Snapshot saved 2026-12-16 09:30 UTC" from the save's ISO timestamp. */
export function savedNoteText(savedAt: string): string {
  const stamp = /^(\d{4}-\d\d-\d\d)T(\d\d:\d\d)/.exec(savedAt);
  return stamp ? `Snapshot saved ${stamp[1]} ${stamp[2]} UTC` : 'Saved snapshot';
}

export function percentText(rate: number): string {
  return `${rate.toFixed(1)}%`;
}
