// The encrypted vault (one record in the page's IndexedDB) and encrypted
// workspace bundles (the same record as a small JSON file). Everything is
// encrypted and decrypted here in the page; nothing leaves it.
import { base64ToBytes } from './base64';
import { openRecord, randomBytes, SALT_BYTES, sealState } from './crypto';
import { deleteVaultDb, vaultGet, vaultPut } from './db';
import type { VaultRecord } from './types';

const STATE_KEY = 'state';

export const NO_VAULT = 'No vault found on this browser.';
export const WRONG_PASSPHRASE = 'Wrong passphrase.';
export const INVALID_BUNDLE = 'Invalid Quorvial encrypted workspace bundle.';
export const WRONG_BUNDLE_PASSPHRASE = 'Wrong passphrase for this encrypted bundle.';

function isNonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value.length > 0;
}

/** A record of the right shape: version 1 and non-empty salt, IV and data. */
export function isVaultRecord(value: unknown): value is VaultRecord {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  return record.v === 1 && isNonEmptyText(record.salt) && isNonEmptyText(record.iv) && isNonEmptyText(record.data);
}

/** True when a vault record is stored; any failure (no IndexedDB, a broken database) gives false. */
export async function hasVault(): Promise<boolean> {
  try {
    return (await vaultGet(STATE_KEY)) !== undefined;
  } catch {
    return false;
  }
}

/** The salt of the stored record, when it has a usable one. */
function storedSalt(stored: unknown): Uint8Array<ArrayBuffer> | null {
  if (!isVaultRecord(stored)) return null;
  try {
    const salt = base64ToBytes(stored.salt);
    return salt.length === SALT_BYTES ? salt : null;
  } catch {
    return null;
  }
}

/**
 * Encrypts the state under the passphrase and stores it, replacing the
 * record. The vault keeps the salt it was created with until it is wiped;
 * the IV is fresh on every save.
 */
// Saves run one after another: each derives its key anew, so two saves
// started close together (an auto-save, then "Save now") could otherwise
// finish out of order and leave the older state in the vault.
let saving: Promise<void> = Promise.resolve();

export function saveVault(passphrase: string, state: unknown): Promise<void> {
  const save = saving.then(async () => {
    const salt = storedSalt(await vaultGet(STATE_KEY)) ?? randomBytes(SALT_BYTES);
    await vaultPut(STATE_KEY, await sealState(passphrase, state, salt));
  });
  saving = save.catch(() => undefined);
  return save;
}

/** The decrypted state, exactly as stored. */
export async function unlockVault(passphrase: string): Promise<unknown> {
  const stored = await vaultGet(STATE_KEY);
  if (stored === undefined) throw new Error(NO_VAULT);
  if (!isVaultRecord(stored)) throw new Error(WRONG_PASSPHRASE);
  return openRecord(passphrase, stored, WRONG_PASSPHRASE);
}

/** Deletes the whole vault database from this browser profile. */
export function wipeVault(): Promise<void> {
  return deleteVaultDb();
}

/** The bundle's JSON text: a fresh salt and IV, never the vault's. Nothing is stored. */
export async function exportBundle(passphrase: string, state: unknown): Promise<string> {
  const record = await sealState(passphrase, state, randomBytes(SALT_BYTES));
  return JSON.stringify({ v: record.v, salt: record.salt, iv: record.iv, data: record.data });
}

/** The decrypted state of a bundle file's text. */
export async function importBundle(passphrase: string, text: string): Promise<unknown> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text) as unknown;
  } catch {
    throw new Error(INVALID_BUNDLE);
  }
  if (!isVaultRecord(parsed)) throw new Error(INVALID_BUNDLE);
  return openRecord(passphrase, parsed, WRONG_BUNDLE_PASSPHRASE);
}

function utcDate(nowMs: number): string {
  return new Date(nowMs).toISOString().slice(0, 10);
}

/** "quorvial_vault_" + the UTC date + ".quorvial.json". */
export function bundleFileName(nowMs: number = Date.now()): string {
  return `quorvial_vault_${utcDate(nowMs)}.quorvial.json`;
}

export const BUNDLE_TYPE = 'application/json';
