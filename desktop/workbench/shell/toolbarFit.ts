// How the toolbar shares out its width. It stays on one line whenever it
// can: the export buttons at the end of the list move, last first, into the
// "More" menu until the line holds the rest. When even the menu cannot keep
// it on one line, the buttons take a row of their own under the workspace
// and summary, where they again move into the menu only if that row is too
// narrow for them.

export interface ToolbarMeasures {
  /** The toolbar's inner width. */
  width: number;
  /** The workspace, isolate and summary part at its natural width. */
  info: number;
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
  for (let shown = all; shown >= keep; shown--)
    if (m.info + m.gap + actionsWidth(m, shown) <= m.width + slack) return { rows: false, shown };
  for (let shown = all; shown >= keep; shown--)
    if (actionsWidth(m, shown) <= m.width + slack) return { rows: true, shown };
  return { rows: true, shown: keep };
}
