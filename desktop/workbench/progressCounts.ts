// The files read of the drops under way, kept apart from the workbench's
// state: the progress card follows them on its own, so a count that moves
// redraws the card alone, never the page under it.
import type { IntakeProgress } from './intake';

export interface ProgressCounts {
  get(): IntakeProgress;
  set(next: IntakeProgress): void;
  /** Hears every change; the answer stops it. */
  subscribe(listener: () => void): () => void;
}

export function progressCounts(initial: IntakeProgress = { read: 0, total: 0 }): ProgressCounts {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(next) {
      if (next.read === current.read && next.total === current.total) return;
      current = next;
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
