// Passphrase encryption of the stored state: PBKDF2-SHA-256 derives an
// AES-GCM-256 key from the passphrase and a salt; every encryption takes a
// fresh IV. The key is derived anew for every operation and never cached.
import { base64ToBytes, bytesToBase64 } from './base64';
import { maxStateDepth, nestsDeeperThan, StateBoundsError, stateTooDeep } from './bounds';
import type { VaultRecord } from './types';

export const vaultIterations = 310_000;
export const SALT_BYTES = 16;
export const IV_BYTES = 12;

export function randomBytes(length: number): Uint8Array<ArrayBuffer> {
  return crypto.getRandomValues(new Uint8Array(length));
}

/** The passphrase is used exactly as typed: no trimming, no normalisation. */
export async function deriveVaultKey(passphrase: string, salt: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', new TextEncoder().encode(passphrase), 'PBKDF2', false, [
    'deriveKey',
  ]);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations: vaultIterations },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** Encrypts the compact JSON of `state` under the passphrase with this salt and a fresh IV. */
export async function sealState(
  passphrase: string,
  state: unknown,
  salt: Uint8Array<ArrayBuffer>,
): Promise<VaultRecord> {
  const iv = randomBytes(IV_BYTES);
  const key = await deriveVaultKey(passphrase, salt);
  const plaintext = new TextEncoder().encode(JSON.stringify(state));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, plaintext));
  return { v: 1, salt: bytesToBase64(salt), iv: bytesToBase64(iv), data: bytesToBase64(sealed) };
}

/**
 * Decrypts a record and parses its JSON. Any failure (a wrong passphrase, a
 * tag that does not verify, damaged base64, text that is not JSON) rejects
 * with `failure`, so a wrong passphrase and a damaged record look alike; a
 * state nested past the bounds is refused with its own message.
 */
export async function openRecord(passphrase: string, record: VaultRecord, failure: string): Promise<unknown> {
  let text: string;
  try {
    const key = await deriveVaultKey(passphrase, base64ToBytes(record.salt));
    const plain = await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: base64ToBytes(record.iv) },
      key,
      base64ToBytes(record.data),
    );
    text = new TextDecoder('utf-8', { fatal: true }).decode(plain);
  } catch {
    throw new Error(failure);
  }
  if (nestsDeeperThan(text, maxStateDepth)) throw new StateBoundsError(stateTooDeep);
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new Error(failure);
  }
}
