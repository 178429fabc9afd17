// Restoring decrypted states through the real core: older, damaged and
// foreign states, and the template file's round trip.
import { IDBFactory } from 'fake-indexeddb';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { importCsvTemplates, loadCore, makeCsvTemplate, writeCsvTemplateFile } from '../core';
import type { CsvTemplate } from '../core';
import { importedBundleLine, notAState, restorableState, restoredLine } from './restore';
import { mergeTemplatesById } from './templates';
import { bytesToBase64 } from './base64';
import { stateTooDeep, tooManyWorkspaces } from './bounds';
import { deriveVaultKey, IV_BYTES, randomBytes, SALT_BYTES } from './crypto';
import { exportBundle, importBundle } from './vault';

beforeAll(async () => {
  await loadCore();
});
beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

/** A bundle file's text sealing exactly `text`. */
async function sealText(passphrase: string, text: string): Promise<string> {
  const salt = randomBytes(SALT_BYTES);
  const iv = randomBytes(IV_BYTES);
  const key = await deriveVaultKey(passphrase, salt);
  const data = new Uint8Array(
    await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(text)),
  );
  return JSON.stringify({ v: 1, salt: bytesToBase64(salt), iv: bytesToBase64(iv), data: bytesToBase64(data) });
}

describe('restorableState', () => {
  it('brings the older form into one default workspace', () => {
    const state = restorableState(
      {
        items: { 'denial|ACME|P1|99213|2026-01-02': { status: 'appealed', updatedAt: 't' } },
        settings: { ghostDays: 45 },
      },
      'vault',
    );
    expect(state.v).toBe(2);
    expect(state.activeWorkspaceId).toBe('default');
    expect(state.workspaces).toHaveLength(1);
    const ws = state.workspaces[0]!;
    expect(ws).toMatchObject({ id: 'default', name: 'Default Workspace', tin: '' });
    expect(ws.settings).toEqual({ ghostDays: 45, minSamples: 5, lookbackDays: 365, rules: [] });
    expect(ws.items['denial|ACME|P1|99213|2026-01-02']?.status).toBe('appealed');
    expect(ws.exportLayouts).toHaveLength(3);
    expect(restoredLine(state)).toBe('Restored 1 workspace.');
  });

  it('takes a damaged field only when it has the right type, and keeps the rest', () => {
    const state = restorableState(
      {
        v: 2,
        activeWorkspaceId: 'nowhere',
        workspaces: [
          {
            id: 'a',
            name: 'Clinic A',
            tin: 12,
            settings: { ghostDays: '60', minSamples: 8, rules: 'none' },
            items: [],
          },
          'not a workspace',
          { id: 'a', name: 'Clinic A again', feeSchedule: {}, mpfs: { qpp: 'yes' } },
          { id: 'c', name: 'Clinic C', exportLayouts: [] },
        ],
        csvTemplates: [
          { id: 't1', name: 'Kareo', headersByField: { dos: 'DOS' } },
          { id: 't2', name: 3, headersByField: {} },
          null,
        ],
      },
      'bundle',
    );
    expect(state.workspaces.map((w) => w.name)).toEqual(['Clinic A', 'Clinic A again', 'Clinic C']);
    const ids = state.workspaces.map((w) => w.id);
    expect(new Set(ids).size).toBe(3);
    expect(state.activeWorkspaceId).toBe('a');
    const [a, again, c] = state.workspaces;
    expect(a!.tin).toBe('');
    expect(a!.settings).toEqual({ ghostDays: 30, minSamples: 8, lookbackDays: 365, rules: [] });
    expect(a!.items).toEqual({});
    expect(again!.feeSchedule).toEqual([]);
    expect(again!.mpfs.qpp).toBe(false);
    expect(c!.exportLayouts).toHaveLength(3);
    expect(state.csvTemplates.map((t) => t.id)).toEqual(['t1']);
    expect(importedBundleLine(state)).toBe('Imported bundle: 3 workspaces, 1 CSV template.');
  });

  it('refuses what holds no workspace state at all', () => {
    for (const value of [null, 'text', 42, [], [{ workspaces: [] }], {}, { csvTemplates: [] }, { hello: 'world' }]) {
      expect(() => restorableState(value, 'bundle')).toThrow(notAState('bundle'));
    }
    expect(() => restorableState([], 'vault')).toThrow(notAState('vault'));
  });

  it('counts workspaces and templates in the success lines', () => {
    const template: CsvTemplate = {
      id: 't',
      name: 'n',
      pmSystem: 'Generic',
      headersByField: { dos: 'DOS' },
      createdAt: '',
    };
    const three = restorableState(
      { workspaces: [{ id: 'a' }, { id: 'b' }, { id: 'c' }], csvTemplates: [template, { ...template, id: 'u' }] },
      'vault',
    );
    expect(restoredLine(three)).toBe('Restored 3 workspaces and 2 custom PM CSV templates.');
    expect(importedBundleLine(three)).toBe('Imported bundle: 3 workspaces, 2 CSV templates.');
  });

  it('restores a large state from a bundle like a small one', async () => {
    const items = Object.fromEntries(
      Array.from({ length: 2000 }, (_, i) => [
        `denial|PAYER ${i % 7}|PCN${i}|99213|2026-01-02`,
        { status: 'confirmed', confirmedCents: i, updatedAt: '2026-01-03T00:00:00.000Z' },
      ]),
    );
    const workspaces = Array.from({ length: 10 }, (_, i) => ({
      id: `ws-${i}`,
      name: `Client ${i}`,
      tin: `${100000000 + i}`,
      items,
    }));
    const text = await exportBundle('a long enough passphrase', {
      v: 2,
      activeWorkspaceId: 'ws-9',
      workspaces,
      csvTemplates: [],
    });
    const state = restorableState(await importBundle('a long enough passphrase', text), 'bundle');
    expect(state.workspaces).toHaveLength(10);
    expect(state.activeWorkspaceId).toBe('ws-9');
    expect(Object.keys(state.workspaces[9]!.items)).toHaveLength(2000);
    expect(state.workspaces[9]!.items['denial|PAYER 4|PCN1999|99213|2026-01-02']).toEqual({
      status: 'confirmed',
      confirmedCents: 1999,
      updatedAt: '2026-01-03T00:00:00.000Z',
    });
  }, 30_000);

  it('refuses a bundle past the bounds, nested too deep or of too many workspaces, before any work', async () => {
    const passphrase = 'a long enough passphrase';
    // Sealed as text: the script's own JSON writer overflows its stack on it.
    const deep = await sealText(passphrase, `{"v":2,"workspaces":[${'{"a":'.repeat(10_000)}1${'}'.repeat(10_000)}]}`);
    await expect(importBundle(passphrase, deep)).rejects.toThrow(stateTooDeep);
    // Strings holding brackets are not nesting; 64 levels are still read.
    const fine = await exportBundle(passphrase, {
      workspaces: [{ id: 'w', name: '[[[[{{{{'.repeat(100), items: JSON.parse('['.repeat(60) + ']'.repeat(60)) }],
    });
    expect(restorableState(await importBundle(passphrase, fine), 'bundle').workspaces).toHaveLength(1);
    const many = await exportBundle(passphrase, { v: 2, workspaces: Array.from({ length: 100_000 }, () => ({})) });
    const normalize = () => {
      throw new Error('not reached');
    };
    expect(() => restorableState({ workspaces: new Array(1001).fill({}) }, 'vault', normalize)).toThrow(
      tooManyWorkspaces('vault'),
    );
    await expect(importBundle(passphrase, many).then((v) => restorableState(v, 'bundle', normalize))).rejects.toThrow(
      'This bundle holds more than 1,000 workspaces, more than can be restored at once, so nothing was restored.',
    );
    expect(restorableState({ workspaces: new Array(1000).fill({}) }, 'bundle').workspaces).toHaveLength(1000);
  }, 60_000);
});

describe('template files', () => {
  const header = ['Claim #', 'DOS', 'CPT', 'Charge'];
  const mapping = { pcn: 0, dos: 1, cpt: 2, charge: 3 };

  it('export and import give back the same list, in the file layout of two-space indents', () => {
    const one = makeCsvTemplate('Clinic A — Kareo', 'Tebra / Kareo', header, mapping, 'tpl-a', Date.UTC(2026, 0, 2));
    const two = makeCsvTemplate(
      'Office Ally',
      'Office Ally',
      header,
      { dos: 1, cpt: 2, charge: 3 },
      'tpl-b',
      Date.UTC(2026, 0, 3),
    );
    const text = writeCsvTemplateFile([one, two]);
    expect(text.split('\n').slice(0, 5)).toEqual([
      '{',
      '  "version": 1,',
      '  "templates": [',
      '    {',
      '      "id": "tpl-a",',
    ]);
    const fieldOrder = [...text.matchAll(/^ {6}"(\w+)":/gm)].map((m) => m[1]).slice(0, 5);
    expect(fieldOrder).toEqual(['id', 'name', 'pmSystem', 'headersByField', 'createdAt']);
    expect(importCsvTemplates(text)).toEqual([one, two]);
  });

  it('merges an import by id: known ids replace in place, new ones follow in file order', () => {
    const t = (id: string, name: string): CsvTemplate => ({
      id,
      name,
      pmSystem: 'Generic',
      headersByField: { dos: 'DOS' },
      createdAt: '',
    });
    const saved = [t('a', 'A'), t('b', 'B'), t('c', 'C')];
    const merged = mergeTemplatesById(saved, [t('d', 'D'), t('b', 'B2'), t('e', 'E'), t('d', 'D2')]);
    expect(merged.map((x) => `${x.id}:${x.name}`)).toEqual(['a:A', 'b:B2', 'c:C', 'd:D2', 'e:E']);
    expect(mergeTemplatesById(saved, [t('c', 'C2'), t('a', 'A2')]).map((x) => x.name)).toEqual(['A2', 'B', 'C2']);
  });
});
