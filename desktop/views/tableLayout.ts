// How a table with fixed rows shares out its width: every column gets the
// width its content needs at the least, and what the box has beyond that
// goes to the columns that hold names and codes, so a wide window shows them
// whole instead of padding every column alike. Also how many code chips fit
// in a cell of a known width within the row's two lines.
import { type RefObject, useEffect, useState } from 'react';

export interface ColumnSpec {
  name: string;
  /** Pixels the column needs, padding included. */
  min: number;
  /** Its share of the width beyond the minimums (0 when it keeps its minimum). */
  grow?: number;
}

/** Column widths in whole pixels for a box `available` pixels wide; never below the minimums. */
export function fitColumns(columns: readonly ColumnSpec[], available: number): number[] {
  const widths = columns.map((c) => c.min);
  const extra = Math.floor(available) - widths.reduce((a, b) => a + b, 0);
  const weight = columns.reduce((sum, c) => sum + (c.grow ?? 0), 0);
  if (extra <= 0 || weight <= 0) return widths;
  const shares = columns.map((c) => Math.floor((extra * (c.grow ?? 0)) / weight));
  // The pixels left by rounding go to the first growing column.
  const first = columns.findIndex((c) => (c.grow ?? 0) > 0);
  shares[first] = (shares[first] ?? 0) + extra - shares.reduce((a, b) => a + b, 0);
  return columns.map((c, i) => c.min + (shares[i] ?? 0));
}

/** The inner width of a box, read again whenever it is resized; 0 before layout. */
export function useBoxWidth(box: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const read = () => setWidth(element.clientWidth);
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(read);
    observer.observe(element);
    return () => observer.disconnect();
  }, [box]);
  return width;
}

// A code chip is a badge in 12-pixel monospace: every font of the
// monospaced stack advances 0.6em or less per character, plus the badge's
// padding and border.
const chipCharWidth = 7.25;
const chipFrame = 14;
const chipGap = 4;

export function chipWidth(text: string): number {
  return Math.ceil(text.length * chipCharWidth + chipFrame);
}

export interface ChipFit {
  shown: string[];
  /** Codes left out; a "+n" chip stands for them. */
  hidden: number;
}

/**
 * The chips that fit, in order, in `lines` lines of `width` pixels, wrapping
 * as the cell does. When not all fit, the last place holds "+n" for the rest,
 * so no chip is ever cut by the row's height.
 */
export function fitChips(codes: readonly string[], width: number, lines = 2): ChipFit {
  const layout = (chips: readonly string[]): number => {
    let used = 1;
    let x = 0;
    for (const chip of chips) {
      const w = Math.min(chipWidth(chip), width);
      if (x > 0 && x + chipGap + w > width) {
        used += 1;
        x = w;
      } else x += (x > 0 ? chipGap : 0) + w;
    }
    return used;
  };
  if (codes.length === 0 || layout(codes) <= lines) return { shown: [...codes], hidden: 0 };
  for (let n = codes.length - 1; n >= 0; n--) {
    const shown = codes.slice(0, n);
    if (layout([...shown, `+${codes.length - n}`]) <= lines) return { shown, hidden: codes.length - n };
  }
  return { shown: [], hidden: codes.length };
}
