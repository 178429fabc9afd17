#!/usr/bin/env python3
"""The vault's platform in the real host: under its own scheme the page is a
secure context with Web Crypto, and what it stores in IndexedDB is still
there after the program is closed and started again (the website data lives
in the program's fixed data folder). The first start encrypts a state the
way the vault does (PBKDF2-SHA-256, 310,000 iterations, AES-GCM-256) and
stores the record; the second start reads it back and decrypts it."""
import json
import os
import sys

from host_smoke import Session, check, failures, wait_loaded

PASSPHRASE = "front desk 2026"
STATE = {"v": 2, "activeWorkspaceId": "default",
         "workspaces": [{"id": "default", "name": "Default Workspace",
                         "items": {"denial|ACME|C-1|99213|2026-01-02":
                                   {"status": "appealed", "note": "called payer",
                                    "updatedAt": "2026-01-05T10:00:00.000Z"}}}],
         "csvTemplates": []}

OPEN_DB = """
const openDb = () => new Promise((resolve, reject) => {
  const request = indexedDB.open('quorvial-vault', 1);
  request.onupgradeneeded = () => request.result.createObjectStore('kv');
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const deriveKey = async (passphrase, salt) => {
  const material = await crypto.subtle.importKey('raw', new TextEncoder().encode(passphrase), 'PBKDF2', false, ['deriveKey']);
  return crypto.subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: 310000 },
    material, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
};
const toB64 = (bytes) => btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
const fromB64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
"""

SAVE = OPEN_DB + """
const done = arguments[arguments.length - 1];
const [passphrase, state] = arguments;
(async () => {
  if (!window.isSecureContext || !crypto.subtle) return 'not a secure context';
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const key = await deriveKey(passphrase, salt);
  const data = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key,
    new TextEncoder().encode(JSON.stringify(state))));
  const db = await openDb();
  await new Promise((resolve, reject) => {
    const tx = db.transaction('kv', 'readwrite');
    tx.objectStore('kv').put({ v: 1, salt: toB64(salt), iv: toB64(iv), data: toB64(data) }, 'state');
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
  db.close();
  return 'saved';
})().then(done, (error) => done('failed: ' + error));
"""

UNLOCK = OPEN_DB + """
const done = arguments[arguments.length - 1];
const [passphrase] = arguments;
(async () => {
  const db = await openDb();
  const record = await new Promise((resolve, reject) => {
    const get = db.transaction('kv').objectStore('kv').get('state');
    get.onsuccess = () => resolve(get.result);
    get.onerror = () => reject(get.error);
  });
  db.close();
  if (!record) return 'no record';
  const key = await deriveKey(passphrase, fromB64(record.salt));
  const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: fromB64(record.iv) }, key, fromB64(record.data));
  return new TextDecoder().decode(plain);
})().then(done, (error) => done('failed: ' + error));
"""


def main():
    env = dict(os.environ)
    with Session(env) as first:
        wait_loaded(first)
        check("the page is a secure context with Web Crypto",
              first.run("return window.isSecureContext && !!crypto.subtle") is True)
        answer = first.run_async(SAVE, PASSPHRASE, STATE)
        check("the first start stores an encrypted vault record", answer == "saved", str(answer))
    with Session(env) as second:
        wait_loaded(second)
        answer = second.run_async(UNLOCK, PASSPHRASE)
        try:
            restored = json.loads(answer)
        except (TypeError, ValueError):
            restored = answer
        check("after a restart the record is there and decrypts to the same state",
              restored == STATE, str(answer)[:200])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
