// Unlocking the vault and importing a bundle without losing the work that
// is open now. Both decrypt first (a wrong passphrase or a damaged file
// fails before anything is asked or changed); when the decrypted state
// would replace work the user has, they are asked first, and the workbench
// and the vault change only on their answer.
import type { PersistedState } from '../core';
import type { Ask, Question } from './QuestionDialog';
import { restorableState } from './restore';
import { plural } from './templates';
import { hasWork, isBlankState, keepWork, workNotIn, workspacesText, workText, type WorkAtStake } from './unsaved';
import { importBundle, saveVault, unlockVault } from './vault';

export type UnlockAnswer = 'keep' | 'restore' | 'cancel';
export type ImportAnswer = 'replace' | 'cancel';

export const UNLOCK_CANCELLED = 'Nothing was restored; the vault was left as it is.';
export const IMPORT_CANCELLED = 'Nothing was imported.';

export function unlockQuestion(work: WorkAtStake): Question<UnlockAnswer> {
  const replaced =
    work.items > 0 ? `replaces decisions on ${plural(work.items, 'item')} with the stored ones` : 'discards this work';
  return {
    title: 'Your current work is not in the vault',
    lines: [
      `The workspaces open now hold ${workText(work)} that the vault does not have.`,
      `Keep your work to save it into the vault together with what the vault already holds. Restoring the vault ${replaced}.`,
    ],
    answers: [
      { value: 'cancel', label: 'Cancel', variant: 'ghost' },
      { value: 'restore', label: 'Restore the vault', variant: 'secondary' },
      { value: 'keep', label: 'Keep my work and save it', variant: 'primary' },
    ],
    cancel: 'cancel',
  };
}

export function importQuestion(
  current: PersistedState,
  incoming: PersistedState,
  work: WorkAtStake,
  vaultNote: boolean,
): Question<ImportAnswer> {
  const theirTemplates = incoming.csvTemplates.length;
  const myTemplates = current.csvTemplates.length;
  const lines = [
    `This bundle holds ${workspacesText(incoming)}${theirTemplates > 0 ? ` and ${plural(theirTemplates, 'PM CSV template')}` : ''}.`,
    `Importing it replaces your ${workspacesText(current)}${myTemplates > 0 ? ` and your ${plural(myTemplates, 'PM CSV template')}` : ''}.`,
  ];
  if (hasWork(work)) {
    // "is" only for one fee row or one snapshot alone; decisions are many.
    const one = work.items === 0 && work.feeRows + work.snapshots === 1;
    lines.push(`Your ${workText(work)} ${one ? 'is' : 'are'} not in the bundle and will be replaced.`);
  }
  if (vaultNote)
    lines.push(
      'Your vault is not changed: auto-save stays paused until you save, so it keeps your own state until then.',
    );
  return {
    title: 'Replace your workspaces with this bundle?',
    lines,
    answers: [
      { value: 'cancel', label: 'Cancel', variant: 'ghost' },
      { value: 'replace', label: 'Replace with the bundle', variant: 'danger' },
    ],
    cancel: 'cancel',
  };
}

export type UnlockResult =
  { kind: 'restored'; state: PersistedState } | { kind: 'kept'; state: PersistedState } | { kind: 'cancelled' };

export interface GuardOptions {
  passphrase: string;
  /** The workbench's state at the moment it is read (it may change while a question is open). */
  current: () => PersistedState;
  ask: Ask;
  /** Replaces the workbench's workspaces, active workspace and templates. */
  restore: (state: PersistedState) => void;
}

/**
 * Unlocks the vault. When the open workspaces hold work the vault lacks,
 * the user keeps it (it is saved into the vault with what the vault holds,
 * and the workbench shows the same), restores the vault, or cancels.
 */
export async function unlockKeepingWork({ passphrase, current, ask, restore }: GuardOptions): Promise<UnlockResult> {
  const stored = restorableState(await unlockVault(passphrase), 'vault');
  const work = workNotIn(current(), stored);
  if (hasWork(work)) {
    const answer = await ask(unlockQuestion(work));
    if (answer === 'cancel') return { kind: 'cancelled' };
    if (answer === 'keep') {
      // Saved first: a save that fails (a full disk) leaves both as they were.
      const kept = keepWork(stored, current());
      await saveVault(passphrase, kept);
      restore(kept);
      return { kind: 'kept', state: kept };
    }
  }
  restore(stored);
  return { kind: 'restored', state: stored };
}

export type ImportResult = { kind: 'imported'; state: PersistedState } | { kind: 'cancelled' };

/** Imports a bundle's text; says first what it will replace, unless nothing a user made is open. */
export async function importReplacingWithConsent(
  { passphrase, current, ask, restore }: GuardOptions,
  text: string,
  vaultNote = false,
): Promise<ImportResult> {
  const incoming = restorableState(await importBundle(passphrase, text), 'bundle');
  const now = current();
  if (!isBlankState(now)) {
    const answer = await ask(importQuestion(now, incoming, workNotIn(now, incoming), vaultNote));
    if (answer === 'cancel') return { kind: 'cancelled' };
  }
  restore(incoming);
  return { kind: 'imported', state: incoming };
}
