// Wrappers of the workspace model: new workspaces, new export layouts and the
// normalizing of a stored state (the current form, the older one, or a
// damaged one).
import { coreModule } from './load';
import type { ExportLayout, NormalizedState, Workspace } from './types';

declare module './module' {
  interface CoreModule {
    newWorkspace(id: string, name: string, tin: string | undefined): string;
    normalizePersistedState(storedJson: string): string;
    makeLayout(id: string, name: string, target: string, keys: string[] | undefined): string;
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

/**
 * A layout over `target` with every column of its catalog in catalog order,
 * each under its default header, enabled when no `keys` are given or its key
 * is among them.
 */
export function makeLayout(id: string, name: string, target: ExportLayout['target'], keys?: string[]): ExportLayout {
  return JSON.parse(coreModule().makeLayout(id, name, target, keys)) as ExportLayout;
}
