// How the toolbar shares out its width. It stays on one line whenever it
// can. Every export stays on the bar when the line holds them all, if need
// be with the summary set in two lines; otherwise the export buttons at the
// end of the list move, last first, into the "More" menu until the line
// holds the rest. When even the menu cannot keep it on one line, the buttons
// take a row of their own under the workspace and summary, where they again
// move into the menu only if that row is too narrow for them.

export interface ToolbarMeasures {
  /** The toolbar's inner width. */
  width: number;
  /** The workspace, isolate and summary part at its natural width. */
  info: number;
  /** The same part with the summary in two lines (as `info` when it cannot break). */
  infoWrapped: number;
  /** Buttons always on the bar (import, add files, clear all…), in pixels. */
  fixed: readonly number[];
  /** The export buttons in their order. */
  exports: readonly number[];
  /** The "More" button. */
  more: number;
  /** The space between two items. */
  gap: number;
  /** How many exports at the start of the list stay on the bar whatever the width. */
  keep: number;
}

export interface ToolbarFit {
  /** The buttons on a row of their own, under the workspace and summary. */
  rows: boolean;
  /** How many exports are shown on the bar; the rest are in the menu. */
  shown: number;
  /** The summary in two lines, so that every export stays on the bar. */
  wrapped: boolean;
}

/**
 * The width of a line of pieces (the summary's "3 ERA files ·", "3 payments ·"…)
 * set in two lines, broken between two pieces where the longer line is
 * shortest; `space` is the width between two pieces. One piece cannot break.
 */
export function twoLineWidth(pieces: readonly number[], space: number): number {
  const total = pieces.reduce((a, b) => a + b, 0) + space * Math.max(0, pieces.length - 1);
  let best = total;
  let first = 0;
  for (let k = 1; k < pieces.length; k++) {
    first += (pieces[k - 1] ?? 0) + (k > 1 ? space : 0);
    const second = total - first - space;
    best = Math.min(best, Math.max(first, second));
  }
  return best;
}

/** The width the buttons take with the first `shown` exports on the bar. */
export function actionsWidth(m: ToolbarMeasures, shown: number): number {
  const widths = [...m.fixed, ...m.exports.slice(0, shown)];
  if (shown < m.exports.length) widths.push(m.more);
  return widths.reduce((a, b) => a + b, 0) + m.gap * Math.max(0, widths.length - 1);
}

// A fraction of a pixel is left for the rounding of measured widths.
const slack = 1;

export function fitToolbar(m: ToolbarMeasures): ToolbarFit {
  const all = m.exports.length;
  const keep = Math.min(m.keep, all);
  const line = (info: number, shown: number) => info + m.gap + actionsWidth(m, shown) <= m.width + slack;
  if (line(m.info, all)) return { rows: false, shown: all, wrapped: false };
  if (m.infoWrapped < m.info && line(m.infoWrapped, all)) return { rows: false, shown: all, wrapped: true };
  for (let shown = all - 1; shown >= keep; shown--)
    if (line(m.info, shown)) return { rows: false, shown, wrapped: false };
  for (let shown = all; shown >= keep; shown--)
    if (actionsWidth(m, shown) <= m.width + slack) return { rows: true, shown, wrapped: false };
  return { rows: true, shown: keep, wrapped: false };
}
