// What a decrypted vault or bundle may restore. Its JSON is brought into
// shape field by field by the core's workspace model, so an older or
// damaged state cannot break the workbench; a value that holds no
// workspace state at all is refused, so a restore never replaces the
// user's workspaces with nothing, and so is one of more workspaces than the
// bounds allow. Either the whole state is restored or none of it.
import { normalizePersistedState } from '../core';
import type { NormalizedState, PersistedState } from '../core';
import { maxStateWorkspaces, StateBoundsError, tooManyWorkspaces } from './bounds';
import { plural } from './templates';

export type RestoreSource = 'vault' | 'bundle';

export function notAState(source: RestoreSource): string {
  return source === 'vault'
    ? 'The vault holds no Quorvial workspaces, so nothing was restored.'
    : 'This bundle holds no Quorvial workspaces, so nothing was restored.';
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The current form has a workspace list; the older one items or settings at the top. */
export function looksLikeState(value: unknown): value is Record<string, unknown> {
  if (!isObject(value)) return false;
  return Array.isArray(value.workspaces) || isObject(value.items) || isObject(value.settings);
}

/** The restorable state of a decrypted value; throws when it holds none. */
export function restorableState(
  value: unknown,
  source: RestoreSource,
  normalize: (stored: unknown) => NormalizedState = normalizePersistedState,
): PersistedState {
  if (!looksLikeState(value)) throw new Error(notAState(source));
  if (Array.isArray(value.workspaces) && value.workspaces.length > maxStateWorkspaces)
    throw new StateBoundsError(tooManyWorkspaces(source));
  const state = normalize(value);
  return {
    v: 2,
    activeWorkspaceId: state.activeWorkspaceId,
    workspaces: state.workspaces,
    csvTemplates: state.csvTemplates,
  };
}

/** The success line of restoring a vault. */
export function restoredLine(state: PersistedState): string {
  const templates = state.csvTemplates.length;
  const tail = templates > 0 ? ` and ${plural(templates, 'custom PM CSV template')}` : '';
  return `Restored ${plural(Math.max(state.workspaces.length, 1), 'workspace')}${tail}.`;
}

/** The success line of importing a bundle. */
export function importedBundleLine(state: PersistedState): string {
  const templates = state.csvTemplates.length;
  const tail = templates > 0 ? `, ${plural(templates, 'CSV template')}` : '';
  return `Imported bundle: ${plural(Math.max(state.workspaces.length, 1), 'workspace')}${tail}.`;
}
