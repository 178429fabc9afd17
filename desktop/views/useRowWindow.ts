// Which rows of a long list are on screen in a scrolling box, so that only
// those are drawn (and asked of the engine). Rows have one fixed height; an
// open detail below one of them is covered by the overscan.
import { type RefObject, useEffect, useState } from 'react';

export interface RowWindow {
  /** First row drawn (inclusive). */
  start: number;
  /** Row after the last one drawn. */
  end: number;
}

export interface WindowOptions {
  rowHeight: number;
  total: number;
  overscan?: number;
}

// Without a laid-out box (a test document) the list draws as if on a tall screen.
const fallbackViewport = 900;

export function windowFor(scrollTop: number, viewport: number, options: WindowOptions): RowWindow {
  const { rowHeight, total, overscan = 6 } = options;
  const height = viewport > 0 ? viewport : fallbackViewport;
  const first = Math.floor(scrollTop / rowHeight);
  const last = Math.ceil((scrollTop + height) / rowHeight);
  return { start: Math.max(0, Math.min(total, first - overscan)), end: Math.max(0, Math.min(total, last + overscan)) };
}

export function useRowWindow(box: RefObject<HTMLElement | null>, options: WindowOptions): RowWindow {
  const view = useBoxScroll(box);
  return windowFor(view.scrollTop, view.height, options);
}

/** Where a scrolling box is scrolled to and how high it is, read again on every scroll and resize. */
export function useBoxScroll(box: RefObject<HTMLElement | null>): { scrollTop: number; height: number } {
  const [view, setView] = useState({ scrollTop: 0, height: 0 });

  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const read = () => setView({ scrollTop: element.scrollTop, height: element.clientHeight });
    read();
    element.addEventListener('scroll', read, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(read);
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', read);
      observer?.disconnect();
    };
  }, [box]);

  return view;
}

/** The block of rows to ask for around a window, in steps of `block`, so small scrolls ask nothing new. */
export function pageAround(window: RowWindow, block = 50): { offset: number; limit: number } {
  const offset = Math.floor(window.start / block) * block;
  const end = Math.ceil(Math.max(window.end, window.start + 1) / block) * block;
  return { offset, limit: end - offset };
}
