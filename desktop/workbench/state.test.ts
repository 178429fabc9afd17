import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core/load';
import type { BankDeposit, CsvTemplate } from '../core/types';
import { newWorkspace } from '../core/workspace';
import type { IngestEntry, RemitSummary } from '../engine';
import { routeParseEntries } from './routing';
import * as ops from './state';

beforeAll(async () => {
  await loadCore();
});

const start = () => ops.initialWorkbenchState(newWorkspace('default', 'Default Workspace', ''));
const remit = (handle: number) => ({ handle, name: `r${handle}.835` }) as unknown as RemitSummary;

describe('workspaces', () => {
  it('adds and activates, removes the active one to the first, never the last', () => {
    let s = start();
    s = ops.addWorkspace(s, newWorkspace(ops.workspaceId(1000, s.workspaces), 'Acme', '123456789'));
    expect(s.activeWorkspaceId).toBe('ws-1000');
    // A second add within the same millisecond gets its own id.
    const second = ops.workspaceId(1000, s.workspaces);
    expect(second).toBe('ws-1000-2');
    s = ops.addWorkspace(s, newWorkspace(second, 'Beta', '2'));
    s = ops.removeWorkspace(s, 'ws-1000-2');
    expect(s.workspaces.map((ws) => ws.id)).toEqual(['default', 'ws-1000']);
    expect(s.activeWorkspaceId).toBe('default');
    s = ops.removeWorkspace(ops.removeWorkspace(s, 'default'), 'ws-1000');
    expect(s.workspaces.map((ws) => ws.id)).toEqual(['ws-1000']);
    expect(ops.removeWorkspace(s, 'unknown')).toBe(s);
  });

  it('writes items, settings, deposits and snapshots only into the active workspace', () => {
    let s = ops.addWorkspace(start(), newWorkspace('b', 'B', '1'));
    s = ops.setActiveItems(s, { k: { status: 'appealed', updatedAt: 't' } });
    s = ops.setActiveItems(s, (items) => ({ ...items, j: { status: 'todo', updatedAt: 't' } }));
    const deposit: BankDeposit = {
      id: 'bai2:0',
      source: 'BAI2',
      fileName: 's.bai',
      date: '',
      amount: 1,
      trace: '',
      description: 'X',
    };
    s = ops.setActiveDeposits(s, (list) => [...list, deposit]);
    const snapshot = { month: '2026-02', savedAt: 't' } as never;
    s = ops.saveSnapshot(ops.saveSnapshot(s, snapshot), { ...(snapshot as object), savedAt: 'u' } as never);
    const [first, second] = s.workspaces;
    expect(Object.keys(second?.items ?? {})).toEqual(['k', 'j']);
    expect(second?.snapshots.map((x) => x.savedAt)).toEqual(['u']);
    expect(first?.items).toEqual({});
    expect(s.depositsByWorkspace).toEqual({ b: [deposit] });
    // A statement chosen in one workspace lands there, whichever is active now; a removed one takes nothing.
    const target = (workspaceId: string) => ({ workspaceId, workspaceName: 'B', fileNames: ['s.bai'] });
    s = ops.addDeposits(ops.selectWorkspace(s, 'default'), target('b'), [deposit]);
    expect(s.depositsByWorkspace).toEqual({ b: [deposit, deposit] });
    const dropped = ops.addDeposits(s, target('gone'), [deposit]);
    expect(dropped.depositsByWorkspace).toBe(s.depositsByWorkspace);
    expect(dropped.parseErrors).toEqual([
      { name: 's.bai', message: 'Not added: its workspace “B” was removed while the statement was being read.' },
    ]);
  });

  it('clears the loaded data and the queue search, and keeps the workspaces, templates and masking', () => {
    let s = ops.setActiveItems(start(), { k: { status: 'recovered', updatedAt: 't' } });
    s = {
      ...s,
      remits: [remit(1)],
      parseErrors: [{ name: 'x', message: 'y' }],
      depositsByWorkspace: { default: [{ ...({} as BankDeposit) }] },
      maskPhi: true,
      queueQuery: 'CO-45',
      csvTemplates: [{ id: 't' } as CsvTemplate],
      demo: true,
      demoDone: [1, 2],
      activeTab: 'claims',
      loadedAt: 5,
      parseMs: 9,
      includeUnknownTin: true,
    };
    const cleared = ops.clearAll(s);
    expect(cleared).toMatchObject({
      remits: [],
      parseErrors: [],
      depositsByWorkspace: {},
      demo: false,
      demoDone: [],
      activeTab: 'dashboard',
      loadedAt: null,
      includeUnknownTin: false,
      maskPhi: true,
      queueQuery: '',
      parseMs: 9,
      csvTemplates: [{ id: 't' }],
    });
    expect(cleared.workspaces[0]?.items).toEqual({ k: { status: 'recovered', updatedAt: 't' } });
  });

  it("keeps a pattern's queue search only while the queue it opened is shown", () => {
    const opened = { ...start(), activeTab: 'queue', queueQuery: 'CO-45' };
    expect(ops.settleQueueQuery(opened)).toBe(opened);
    for (const activeTab of ['dashboard', 'claims', 'payments'])
      expect(ops.settleQueueQuery({ ...opened, activeTab }).queueQuery).toBe('');
  });

  it('merges imported templates by id: existing places kept, new ones appended', () => {
    const t = (id: string, name = id) => ({ id, name }) as CsvTemplate;
    expect(ops.mergeTemplates([t('a'), t('b')], [t('c'), t('b', 'B2'), t('d')]).map((x) => x.name)).toEqual([
      'a',
      'B2',
      'c',
      'd',
    ]);
  });

  it('restores workspaces, the active one and the templates, and marks the restore', () => {
    const ws = newWorkspace('w', 'W', '');
    const s = ops.restoreState(start(), { workspaces: [ws], activeWorkspaceId: 'w', csvTemplates: [] });
    expect(s).toMatchObject({ activeWorkspaceId: 'w', vaultRestored: true });
    expect(ops.persistedState(s)).toEqual({ v: 2, activeWorkspaceId: 'w', workspaces: [ws], csvTemplates: [] });
  });
});

describe('routeParseEntries', () => {
  const entries: IngestEntry[] = [
    { type: '835', file: remit(3) },
    { type: 'csv', name: 'claims.csv', rows: [['Visit', 'Code', 'Billed', 'Claim ID']] },
    { type: 'error', name: 'bad.txt', message: 'nope' },
  ];

  it('appends, or replaces the lists; pending CSV files are always appended', () => {
    let s = { ...start(), remits: [remit(1)], openClaimId: 'r1:1:1' };
    s = { ...s, pendingCsvs: [{ name: 'old.csv', rows: [], mapping: {}, matchedTemplateId: null }] };
    const appended = routeParseEntries(s, entries, false, [], 42);
    expect(appended.remits.map((f) => f.handle)).toEqual([1, 3]);
    expect(appended.pendingCsvs.map((p) => p.name)).toEqual(['old.csv', 'claims.csv']);
    expect(appended.parseErrors).toEqual([{ name: 'bad.txt', message: 'nope' }]);
    expect(appended.loadedAt).toBe(42);
    expect(appended.openClaimId).toBe('r1:1:1');
    const replaced = routeParseEntries(s, entries, true, [], 43);
    expect(replaced.remits.map((f) => f.handle)).toEqual([3]);
    expect(replaced.pendingCsvs.map((p) => p.name)).toEqual(['old.csv', 'claims.csv']);
    expect(replaced.openClaimId).toBeNull();
    expect(routeParseEntries(s, [], false, [], 44).loadedAt).toBe(44);
  });

  it('opens a CSV with the mapping of a saved template that fits its header', () => {
    const template: CsvTemplate = {
      id: 'tpl',
      name: 'Mine',
      pmSystem: 'Other',
      headersByField: { pcn: 'Claim ID', dos: 'Visit', cpt: 'Code', charge: 'Billed' },
      createdAt: '2026-01-01T00:00:00.000Z',
    };
    const [pending] = routeParseEntries(start(), entries, false, [template], 1).pendingCsvs;
    expect(pending).toMatchObject({ matchedTemplateId: 'tpl', mapping: { pcn: 3, dos: 0, cpt: 1, charge: 2 } });
  });
});
