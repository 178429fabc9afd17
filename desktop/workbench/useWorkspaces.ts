// The workspaces and what each keeps (decisions, settings, deposits,
// snapshots, export layouts), the CSV templates, and the persisted state that
// the vault stores and restores.
import { useCallback, useEffect, useMemo } from 'react';

import { newWorkspace, normalizePersistedState } from '../core/workspace';
import type { CsvTemplate, MonthlySnapshot, Workspace } from '../core/types';
import type { BankDeposit, DepositTarget } from './deposits';
import { dialogSlots } from './panels';
import * as ops from './state';
import type { Latest, Update } from './wiring';

export interface WorkspaceOps {
  addWorkspace: (name: string, tin: string) => void;
  selectWorkspace: (id: string) => void;
  removeWorkspace: (id: string) => void;
  updateActiveWorkspace: (change: (ws: Workspace) => Workspace) => void;
  setActiveItems: (items: Workspace['items'] | ((p: Workspace['items']) => Workspace['items'])) => void;
  setActiveSettings: (next: Workspace['settings']) => void;
  setActiveDeposits: (deposits: BankDeposit[] | ((p: BankDeposit[]) => BankDeposit[])) => void;
  /** Puts a statement's deposits into the workspace it was chosen in; false once that workspace is gone. */
  addDeposits: (target: DepositTarget, deposits: BankDeposit[]) => boolean;
  saveSnapshot: (snapshot: MonthlySnapshot) => void;
  /** Replaces the workspaces and templates with a stored state (normalised first). */
  restoreState: (stored: unknown) => void;
  setVaultExists: (vaultExists: boolean) => void;
  setCsvTemplates: (csvTemplates: CsvTemplate[]) => void;
  importTemplates: (templates: CsvTemplate[]) => void;
  saveTemplate: (template: CsvTemplate) => void;
  deleteTemplate: (id: string) => void;
}

export function useWorkspaces(update: Update, latest: () => Latest, now: () => number): WorkspaceOps {
  const addWorkspace = useCallback(
    (name: string, tin: string) =>
      update((s) => ops.addWorkspace(s, newWorkspace(ops.workspaceId(now(), s.workspaces), name, tin))),
    [update, now],
  );
  const addDeposits = useCallback(
    (target: DepositTarget, deposits: BankDeposit[]) => {
      update((s) => ops.addDeposits(s, target, deposits));
      return latest().state.workspaces.some((ws) => ws.id === target.workspaceId);
    },
    [update, latest],
  );
  return useMemo(
    () => ({
      addWorkspace,
      selectWorkspace: (id) => update((s) => ops.selectWorkspace(s, id)),
      removeWorkspace: (id) => update((s) => ops.removeWorkspace(s, id)),
      updateActiveWorkspace: (change) => update((s) => ops.updateActiveWorkspace(s, change)),
      setActiveItems: (items) => update((s) => ops.setActiveItems(s, items)),
      setActiveSettings: (next) => update((s) => ops.setActiveSettings(s, next)),
      setActiveDeposits: (deposits) => update((s) => ops.setActiveDeposits(s, deposits)),
      addDeposits,
      saveSnapshot: (snapshot) => update((s) => ops.saveSnapshot(s, snapshot)),
      restoreState: (stored) => {
        const normalized = normalizePersistedState(stored);
        update((s) => ops.restoreState(s, normalized));
      },
      setVaultExists: (vaultExists) => update((s) => (s.vaultExists === vaultExists ? s : { ...s, vaultExists })),
      setCsvTemplates: (csvTemplates) => update((s) => ({ ...s, csvTemplates })),
      importTemplates: (templates) =>
        update((s) => ({ ...s, csvTemplates: ops.mergeTemplates(s.csvTemplates, templates) })),
      saveTemplate: (template) => update((s) => ops.saveTemplate(s, template)),
      deleteTemplate: (id) => update((s) => ops.deleteTemplate(s, id)),
    }),
    [update, addWorkspace, addDeposits],
  );
}

/** Asks once at mount whether a vault is stored, where the page has a vault. */
export function useVaultCheck(update: Update): void {
  useEffect(() => {
    const ask = dialogSlots.hasVault;
    if (!ask) return undefined;
    let current = true;
    ask().then(
      // The same state when nothing changed: the page is not drawn again for it.
      (exists) => current && update((s) => (s.vaultExists === exists ? s : { ...s, vaultExists: exists })),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [update]);
}
