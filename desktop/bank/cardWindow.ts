// Which cards of a long list of cards of different heights are on screen in
// a scrolling box, so that only those are drawn (and asked of the engine).
// A card's height (the element given to `measure`, the space below it
// included) is known once it has been drawn; until then it counts as the
// average of the cards measured so far.
import { type RefObject, useCallback, useEffect, useState } from 'react';

import { type RowWindow, useBoxScroll } from '../views/useRowWindow';

export interface CardLayout {
  /** The cards to draw, as a window over the list. */
  window: RowWindow;
  /** The space above the first card drawn and below the last one, in pixels. */
  before: number;
  after: number;
}

// Without a laid-out box (a test document) the list draws as if on a tall screen.
const fallbackViewport = 900;

/**
 * The window over `total` cards scrolled to `scrollTop` in a box `viewport`
 * pixels high, with `overscan` pixels drawn beyond each edge. `height` gives
 * each card's height with the space below it.
 */
export function layoutCards(
  scrollTop: number,
  viewport: number,
  total: number,
  height: (index: number) => number,
  overscan = 600,
): CardLayout {
  const top = Math.max(0, scrollTop - overscan);
  const bottom = scrollTop + (viewport > 0 ? viewport : fallbackViewport) + overscan;
  let y = 0;
  let start = 0;
  while (start < total && y + height(start) <= top) y += height(start++);
  const before = y;
  let end = start;
  while (end < total && y < bottom) y += height(end++);
  let after = 0;
  for (let i = end; i < total; i++) after += height(i);
  return { window: { start, end }, before, after };
}

export interface CardWindowOptions {
  total: number;
  /** The height of a card while none has been measured, the space below it included. */
  estimate: number;
  /** Measured heights are forgotten when this changes (another list). */
  listKey: unknown;
}

export function useCardWindow(
  box: RefObject<HTMLElement | null>,
  { total, estimate, listKey }: CardWindowOptions,
): CardLayout & { measure: (index: number) => (element: HTMLElement | null) => void } {
  const view = useBoxScroll(box);
  // Measured heights by position, of the list named by `key`.
  const [measured, setMeasured] = useState({ key: listKey, heights: new Map<number, number>() });
  const heights = Object.is(measured.key, listKey) ? measured.heights : null;
  if (heights === null) setMeasured({ key: listKey, heights: new Map() });

  // One observer for every drawn card, with the position of each; a changed
  // height draws the window again.
  const [sizes] = useState(() => {
    if (typeof ResizeObserver === 'undefined') return null;
    const observed = new Map<Element, number>();
    const observer = new ResizeObserver((entries) => {
      const found: [number, number][] = [];
      for (const entry of entries) {
        const index = observed.get(entry.target);
        const h = (entry.target as HTMLElement).offsetHeight;
        if (index !== undefined && h > 0) found.push([index, h]);
      }
      setMeasured((last) => {
        if (found.every(([index, h]) => last.heights.get(index) === h)) return last;
        const next = new Map(last.heights);
        for (const [index, h] of found) next.set(index, h);
        return { key: last.key, heights: next };
      });
    });
    return { observed, observer };
  });
  useEffect(() => () => sizes?.observer.disconnect(), [sizes]);

  const measure = useCallback(
    (index: number) => (element: HTMLElement | null) => {
      if (!element || !sizes) return;
      sizes.observed.set(element, index);
      sizes.observer.observe(element);
      return () => {
        sizes.observed.delete(element);
        sizes.observer.unobserve(element);
      };
    },
    [sizes],
  );

  const known = heights ?? new Map<number, number>();
  let sum = 0;
  for (const h of known.values()) sum += h;
  const average = known.size > 0 ? sum / known.size : estimate;
  const layout = layoutCards(view.scrollTop, view.height, total, (i) => known.get(i) ?? average);
  return { ...layout, measure };
}
