// What the workspaces open now hold that another state (the vault's, or a
// bundle's) lacks: the work a restore or an import would throw away. Work
// is matched by workspace id and, inside a workspace, by item key, fee row
// id and snapshot month; a change of only a time stamp is no work.
import type { FeeRate, MonthlySnapshot, PersistedState, WorkItemState, Workspace } from '../core';
import { plural } from './templates';

export interface WorkAtStake {
  /** Items whose decision or note differs from the other state's, or that it lacks. */
  items: number;
  feeRows: number;
  snapshots: number;
}

export const noWork: WorkAtStake = { items: 0, feeRows: 0, snapshots: 0 };

function sameDecision(a: WorkItemState, b: WorkItemState | undefined): boolean {
  return (
    b !== undefined &&
    a.status === b.status &&
    (a.note ?? '') === (b.note ?? '') &&
    a.confirmedCents === b.confirmedCents &&
    a.recoveredCents === b.recoveredCents
  );
}

function sameRow(a: FeeRate, b: FeeRate): boolean {
  return (
    a.payerPattern === b.payerPattern &&
    a.procedure === b.procedure &&
    (a.modifier ?? '') === (b.modifier ?? '') &&
    a.allowedCents === b.allowedCents &&
    (a.note ?? '') === (b.note ?? '')
  );
}

function sameSnapshot(a: MonthlySnapshot, b: MonthlySnapshot): boolean {
  return (
    a.claims === b.claims &&
    a.deniedLines === b.deniedLines &&
    a.totalLines === b.totalLines &&
    a.depositsCents === b.depositsCents &&
    a.plbCents === b.plbCents &&
    a.recoverableCents === b.recoverableCents &&
    a.recoveredCents === b.recoveredCents &&
    a.avgDaysToPay === b.avgDaysToPay
  );
}

function workspaceWork(mine: Workspace, theirs: Workspace | undefined): WorkAtStake {
  const items = Object.entries(mine.items).filter(([key, state]) => !sameDecision(state, theirs?.items[key])).length;
  const rows = new Map((theirs?.feeSchedule ?? []).map((row) => [row.id, row]));
  const feeRows = mine.feeSchedule.filter((row) => {
    const kept = rows.get(row.id);
    return kept === undefined || !sameRow(row, kept);
  }).length;
  const months = new Map((theirs?.snapshots ?? []).map((snapshot) => [snapshot.month, snapshot]));
  const snapshots = mine.snapshots.filter((snapshot) => {
    const kept = months.get(snapshot.month);
    return kept === undefined || !sameSnapshot(snapshot, kept);
  }).length;
  return { items, feeRows, snapshots };
}

/** The work in `current` that replacing it with `other` would lose. */
export function workNotIn(current: PersistedState, other: PersistedState): WorkAtStake {
  const byId = new Map(other.workspaces.map((ws) => [ws.id, ws]));
  return current.workspaces.reduce<WorkAtStake>((sum, ws) => {
    const part = workspaceWork(ws, byId.get(ws.id));
    return {
      items: sum.items + part.items,
      feeRows: sum.feeRows + part.feeRows,
      snapshots: sum.snapshots + part.snapshots,
    };
  }, noWork);
}

export function hasWork(work: WorkAtStake): boolean {
  return work.items + work.feeRows + work.snapshots > 0;
}

function listed(parts: string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

/** "decisions or notes on 3 items, 1 fee schedule row and 2 monthly snapshots". */
export function workText(work: WorkAtStake): string {
  const parts: string[] = [];
  if (work.items > 0) parts.push(`decisions or notes on ${plural(work.items, 'item')}`);
  if (work.feeRows > 0) parts.push(plural(work.feeRows, 'fee schedule row'));
  if (work.snapshots > 0) parts.push(plural(work.snapshots, 'monthly snapshot'));
  return listed(parts);
}

/** Nothing a user made: one workspace without a TIN, decisions, fee rows or snapshots, and no templates. */
export function isBlankState(state: PersistedState): boolean {
  if (state.csvTemplates.length > 0 || state.workspaces.length > 1) return false;
  return state.workspaces.every(
    (ws) =>
      ws.tin === '' && Object.keys(ws.items).length === 0 && ws.feeSchedule.length === 0 && ws.snapshots.length === 0,
  );
}

/** "2 workspaces (Client A, Client B)", naming at most three. */
export function workspacesText(state: PersistedState): string {
  const names = state.workspaces.map((ws) => ws.name);
  const shown = names.length > 3 ? [...names.slice(0, 3), `${names.length - 3} more`] : names;
  return `${plural(Math.max(names.length, 1), 'workspace')} (${shown.join(', ')})`;
}

function byKey<T>(mine: T[], theirs: T[], key: (value: T) => string): T[] {
  const taken = new Set(mine.map(key));
  return [...mine, ...theirs.filter((value) => !taken.has(key(value)))];
}

/**
 * `current` with what `stored` holds besides it: the workspaces open now
 * keep every field, decision, fee row and snapshot they have, and gain the
 * stored ones they lack; stored workspaces and templates that are not open
 * follow the open ones.
 */
export function keepWork(stored: PersistedState, current: PersistedState): PersistedState {
  const storedById = new Map(stored.workspaces.map((ws) => [ws.id, ws]));
  const workspaces = current.workspaces.map((ws) => {
    const old = storedById.get(ws.id);
    if (!old) return ws;
    return {
      ...ws,
      items: { ...old.items, ...ws.items },
      feeSchedule: byKey(ws.feeSchedule, old.feeSchedule, (row) => row.id),
      snapshots: byKey(ws.snapshots, old.snapshots, (snapshot) => snapshot.month),
    };
  });
  return {
    v: 2,
    activeWorkspaceId: current.activeWorkspaceId,
    workspaces: byKey(workspaces, stored.workspaces, (ws) => ws.id),
    csvTemplates: byKey(current.csvTemplates, stored.csvTemplates, (template) => template.id),
  };
}
