// What the workbench root hands its hooks: the one state change, and the
// latest state and engine for handlers that run after an await.
import { useEffect, useRef, type RefObject, type SetStateAction } from 'react';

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

/** A ref that holds the value of the latest committed render. */
export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  useEffect(() => {
    ref.current = value;
  });
  return ref;
}

export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
