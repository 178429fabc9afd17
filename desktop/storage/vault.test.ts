import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { base64ToBytes, bytesToBase64 } from './base64';
import { vaultGet } from './db';
import type { VaultRecord } from './types';
import {
  bundleFileName,
  exportBundle,
  hasVault,
  importBundle,
  INVALID_BUNDLE,
  NO_VAULT,
  saveVault,
  unlockVault,
  wipeVault,
  WRONG_BUNDLE_PASSPHRASE,
  WRONG_PASSPHRASE,
} from './vault';

const passphrase = 'correct horse battery';
const state = {
  v: 2,
  activeWorkspaceId: 'ws-2',
  workspaces: [
    { id: 'default', name: 'Default Workspace', tin: '', items: {} },
    {
      id: 'ws-2',
      name: 'Clinic Ä — Søren',
      tin: '123456789',
      items: {
        'denial|X|P1|99213|2026-01-02': {
          status: 'appealed',
          note: 'Called 2×',
          updatedAt: '2026-01-05T10:00:00.000Z',
        },
      },
    },
  ],
  csvTemplates: [],
};

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

afterEach(() => {
  Reflect.deleteProperty(globalThis, 'indexedDB');
});

async function storedRecord(): Promise<VaultRecord> {
  return (await vaultGet('state')) as VaultRecord;
}

describe('vault', { timeout: 20_000 }, () => {
  it('saves and unlocks the same state, keeping its salt and changing its IV on every save', async () => {
    expect(await hasVault()).toBe(false);
    await saveVault(passphrase, state);
    expect(await hasVault()).toBe(true);
    const first = await storedRecord();
    expect(Object.keys(first)).toEqual(['v', 'salt', 'iv', 'data']);
    expect(first.v).toBe(1);
    expect(base64ToBytes(first.salt)).toHaveLength(16);
    expect(base64ToBytes(first.iv)).toHaveLength(12);
    // Ciphertext plus the 16-byte tag of the compact JSON.
    expect(base64ToBytes(first.data)).toHaveLength(new TextEncoder().encode(JSON.stringify(state)).length + 16);
    expect(await unlockVault(passphrase)).toEqual(state);

    await saveVault(passphrase, state);
    const second = await storedRecord();
    expect(second.salt).toBe(first.salt);
    expect(second.iv).not.toBe(first.iv);
    expect(second.data).not.toBe(first.data);
  });

  it('refuses a wrong passphrase, a missing vault and a tampered record', async () => {
    await expect(unlockVault(passphrase)).rejects.toThrow(NO_VAULT);
    await saveVault(passphrase, state);
    await expect(unlockVault(`${passphrase} `)).rejects.toThrow(WRONG_PASSPHRASE);
    await expect(unlockVault('')).rejects.toThrow(WRONG_PASSPHRASE);

    const record = await storedRecord();
    const data = base64ToBytes(record.data);
    data[5] = (data[5] ?? 0) ^ 1;
    const { vaultPut } = await import('./db');
    await vaultPut('state', { ...record, data: bytesToBase64(data) });
    await expect(unlockVault(passphrase)).rejects.toThrow(WRONG_PASSPHRASE);
    for (const damaged of [{ ...record, iv: '%%%' }, { ...record, v: 2 }, 'text', null]) {
      await vaultPut('state', damaged);
      await expect(unlockVault(passphrase)).rejects.toThrow(WRONG_PASSPHRASE);
    }
  });

  it('keeps the later of two saves started together', async () => {
    const first = saveVault('correct horse battery', { v: 2, note: 'older' });
    const second = saveVault('correct horse battery', { v: 2, note: 'newer' });
    await Promise.all([first, second]);
    expect(await unlockVault('correct horse battery')).toEqual({ v: 2, note: 'newer' });
  });

  it('wipes the whole database', async () => {
    await saveVault(passphrase, state);
    await wipeVault();
    expect(await hasVault()).toBe(false);
    await expect(unlockVault(passphrase)).rejects.toThrow(NO_VAULT);
    // A new vault gets a new salt.
    await saveVault(passphrase, state);
    expect(await unlockVault(passphrase)).toEqual(state);
  });

  it('says there is no vault when the browser has no IndexedDB, and fails the rest clearly', async () => {
    Reflect.deleteProperty(globalThis, 'indexedDB');
    expect(await hasVault()).toBe(false);
    await expect(saveVault(passphrase, state)).rejects.toThrow(/no IndexedDB/);
  });
});

describe('bundles', { timeout: 20_000 }, () => {
  it('exports compact JSON with a fresh salt each time and reads it back without touching the vault', async () => {
    await saveVault(passphrase, state);
    const vaultSalt = (await storedRecord()).salt;
    const one = await exportBundle('another passphrase', state);
    const two = await exportBundle('another passphrase', state);
    expect(one).toMatch(/^\{"v":1,"salt":"[A-Za-z0-9+/=]+","iv":"[A-Za-z0-9+/=]+","data":"[A-Za-z0-9+/=]+"\}$/);
    const [a, b] = [JSON.parse(one) as VaultRecord, JSON.parse(two) as VaultRecord];
    expect(a.salt).not.toBe(b.salt);
    expect([a.salt, b.salt]).not.toContain(vaultSalt);

    expect(await importBundle('another passphrase', one)).toEqual(state);
    // The vault is still the one saved under its own passphrase.
    expect((await storedRecord()).salt).toBe(vaultSalt);
    expect(await unlockVault(passphrase)).toEqual(state);
  });

  it('refuses text that is not a bundle, a wrong passphrase and a tampered bundle', async () => {
    for (const text of [
      'not json',
      '[1,2]',
      '{"v":2,"salt":"AA==","iv":"AA==","data":"AA=="}',
      '{"v":1,"salt":"","iv":"AA==","data":"AA=="}',
      'null',
    ]) {
      await expect(importBundle(passphrase, text)).rejects.toThrow(INVALID_BUNDLE);
    }
    const text = await exportBundle(passphrase, state);
    await expect(importBundle('Correct horse battery', text)).rejects.toThrow(WRONG_BUNDLE_PASSPHRASE);
    const record = JSON.parse(text) as VaultRecord;
    const data = base64ToBytes(record.data);
    data[data.length - 1] = (data[data.length - 1] ?? 0) ^ 0x80;
    await expect(importBundle(passphrase, JSON.stringify({ ...record, data: bytesToBase64(data) }))).rejects.toThrow(
      WRONG_BUNDLE_PASSPHRASE,
    );
  });

  it('names the file by the UTC date', () => {
    expect(bundleFileName(Date.UTC(2026, 11, 31, 23, 30))).toBe('quorvial_vault_2026-12-31.quorvial.json');
  });
});

describe('base64', () => {
  it('matches the standard encoding for every length, however large', () => {
    for (const length of [0, 1, 2, 3, 4, 5, 6, 7, 49_153, 1_000_003]) {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 131 + 7) & 0xff);
      const text = bytesToBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString('base64'));
      expect(Buffer.compare(base64ToBytes(text), bytes)).toBe(0);
    }
    for (const bad of ['A', 'AB=', 'A$==', 'AA=A', '====', 'AAAA AA=='])
      expect(() => base64ToBytes(bad)).toThrow(/Not base64/);
  });
});
