// Wrappers of the workspace model: new workspaces and the normalizing of a
// stored state (the current form, the older one, or a damaged one).
import { coreModule } from './load';
import type { NormalizedState, Workspace } from './types';

declare module './module' {
  interface CoreModule {
    newWorkspace(id: string, name: string, tin: string | undefined): string;
    normalizePersistedState(storedJson: string): string;
  }
}

export function newWorkspace(id: string, name: string, tin = ''): Workspace {
  return JSON.parse(coreModule().newWorkspace(id, name, tin)) as Workspace;
}

/**
 * Brings a stored state into shape: each field is taken only when it has
 * the expected type, otherwise its default.
 */
export function normalizePersistedState(stored: unknown): NormalizedState {
  return JSON.parse(coreModule().normalizePersistedState(JSON.stringify(stored))) as NormalizedState;
}
