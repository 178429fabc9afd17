import { describe, expect, it } from 'vitest';

import type { MonthlySnapshot, PersistedState, Workspace } from '../core';
import { isBlankState, keepWork, workNotIn, workText } from './unsaved';

const decision = (
  status: 'todo' | 'appealed' | 'recovered',
  note?: string,
  updatedAt = '2026-12-01T00:00:00.000Z',
) => ({
  status,
  updatedAt,
  ...(note === undefined ? {} : { note }),
});
const row = (id: string, allowedCents: number) => ({ id, payerPattern: 'ACME', procedure: '99213', allowedCents });
const snapshot = (month: string, claims: number, savedAt = '2026-12-01T00:00:00.000Z'): MonthlySnapshot => ({
  month,
  savedAt,
  claims,
  deniedLines: 1,
  totalLines: 10,
  depositsCents: 100,
  plbCents: 0,
  recoverableCents: 50,
  recoveredCents: 0,
  avgDaysToPay: null,
});
// Only the fields the comparison reads; the rest stays as the workspace model would make it.
const ws = (id: string, change: Partial<Workspace> = {}): Workspace =>
  ({ id, name: id.toUpperCase(), tin: '', items: {}, feeSchedule: [], snapshots: [], ...change }) as Workspace;
const state = (...workspaces: Workspace[]): PersistedState => ({
  v: 2,
  activeWorkspaceId: workspaces[0]!.id,
  workspaces,
  csvTemplates: [],
});

describe('work the other state lacks', () => {
  const stored = state(
    ws('a', {
      items: { k1: decision('appealed', 'called'), k2: decision('todo') },
      feeSchedule: [row('r1', 100)],
      snapshots: [snapshot('2026-11', 5)],
    }),
  );
  it.each([
    [
      'the same work, re-stamped',
      state(
        ws('a', {
          ...stored.workspaces[0],
          items: { k1: decision('appealed', 'called', '2026-12-09T00:00:00.000Z') },
          snapshots: [snapshot('2026-11', 5, '2026-12-09T00:00:00.000Z')],
        }),
      ),
      { items: 0, feeRows: 0, snapshots: 0 },
    ],
    [
      'a changed status, a changed note and a new item',
      state(
        ws('a', {
          items: { k1: decision('recovered', 'called'), k2: decision('todo', 'left a message'), k3: decision('todo') },
        }),
      ),
      { items: 3, feeRows: 0, snapshots: 0 },
    ],
    [
      'a changed rate and a new row',
      state(ws('a', { feeSchedule: [row('r1', 120), row('r2', 80)] })),
      { items: 0, feeRows: 2, snapshots: 0 },
    ],
    [
      'other totals for a month, and a new month',
      state(ws('a', { snapshots: [snapshot('2026-11', 6), snapshot('2026-12', 1)] })),
      { items: 0, feeRows: 0, snapshots: 2 },
    ],
    [
      'a workspace the other state has not',
      state(ws('b', { items: { k1: decision('todo') }, feeSchedule: [row('r1', 100)] })),
      { items: 1, feeRows: 1, snapshots: 0 },
    ],
  ])('%s', (_, current, expected) => {
    expect(workNotIn(current, stored)).toEqual(expected);
  });

  it('names what is at stake', () => {
    expect(workText({ items: 12, feeRows: 1, snapshots: 2 })).toBe(
      'decisions or notes on 12 items, 1 fee schedule row and 2 monthly snapshots',
    );
    expect(workText({ items: 0, feeRows: 0, snapshots: 1 })).toBe('1 monthly snapshot');
  });

  it('counts only what a user made as something to replace', () => {
    expect(isBlankState(state(ws('default')))).toBe(true);
    expect(isBlankState(state(ws('default', { tin: '123456789' })))).toBe(false);
    expect(isBlankState(state(ws('default'), ws('b')))).toBe(false);
    expect(isBlankState(state(ws('default', { items: { k: decision('todo') } })))).toBe(false);
  });
});

describe('keeping the open work', () => {
  it('keeps every open decision, row and snapshot and adds what only the stored state has', () => {
    const stored: PersistedState = {
      ...state(
        ws('a', {
          items: { k1: decision('appealed', 'old'), k2: decision('todo', 'stored only') },
          feeSchedule: [row('r1', 100), row('r2', 90)],
          snapshots: [snapshot('2026-10', 3)],
        }),
        ws('c'),
      ),
      csvTemplates: [{ id: 't1' }, { id: 't2' }] as PersistedState['csvTemplates'],
    };
    const current: PersistedState = {
      ...state(
        ws('b'),
        ws('a', { name: 'Renamed', items: { k1: decision('recovered', 'new') }, feeSchedule: [row('r1', 120)] }),
      ),
      csvTemplates: [{ id: 't2', name: 'mine' }] as PersistedState['csvTemplates'],
    };
    const kept = keepWork(stored, current);
    expect(kept.activeWorkspaceId).toBe('b');
    expect(kept.workspaces.map((w) => w.id)).toEqual(['b', 'a', 'c']);
    const a = kept.workspaces[1]!;
    expect(a.name).toBe('Renamed');
    expect(a.items).toEqual({ k1: decision('recovered', 'new'), k2: decision('todo', 'stored only') });
    expect(a.feeSchedule).toEqual([row('r1', 120), row('r2', 90)]);
    expect(a.snapshots).toEqual([snapshot('2026-10', 3)]);
    expect(kept.csvTemplates).toEqual([{ id: 't2', name: 'mine' }, { id: 't1' }]);
    // Nothing of the open work is missing from what is kept.
    expect(workNotIn(current, kept)).toEqual({ items: 0, feeRows: 0, snapshots: 0 });
  });
});
