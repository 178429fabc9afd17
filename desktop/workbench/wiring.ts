// What the workbench root hands its hooks: the one state change, and the
// latest state and engine for handlers that run after an await.
import { useCallback, useEffect, useRef, type SetStateAction } from 'react';

import type { Engine } from '../engine';
import type { WorkbenchState } from './state';

/** Changes the workbench state (settling the queue filter on every change). */
export type Update = (change: SetStateAction<WorkbenchState>) => void;

/** The state and engine of the latest render, and its analysis. */
export interface Latest {
  state: WorkbenchState;
  engine: Engine;
  analysisId: number | null;
}

/**
 * The value of the latest committed render, read by a handler when it runs
 * (never during a render). The getter itself never changes.
 */
export function useLatest<T>(value: T): () => T {
  const ref = useRef(value);
  useEffect(() => {
    ref.current = value;
  });
  return useCallback(() => ref.current, []);
}

export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
