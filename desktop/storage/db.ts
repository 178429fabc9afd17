// The vault's IndexedDB: database "quorvial-vault" version 1 with one object
// store "kv" (no key path). Each operation opens the database, runs one
// transaction and closes its connection, so the page never holds one open
// (another tab can then wipe the vault without being blocked).
export const VAULT_DB = 'quorvial-vault';
export const VAULT_STORE = 'kv';
const VERSION = 1;

function idb(): IDBFactory {
  if (typeof indexedDB === 'undefined') throw new Error('This browser has no IndexedDB, so the vault cannot be used.');
  return indexedDB;
}

export const OUT_OF_SPACE = 'There is not enough disk space to save the vault, so it was left as it was.';

function failure(error: DOMException | null, fallback: string): Error {
  if (error?.name === 'QuotaExceededError') return new Error(OUT_OF_SPACE);
  return error ? new Error(error.message || fallback) : new Error(fallback);
}

export function openVaultDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = idb().open(VAULT_DB, VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(VAULT_STORE)) db.createObjectStore(VAULT_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(failure(request.error, 'The vault database could not be opened.'));
  });
}

async function withStore<T>(mode: IDBTransactionMode, run: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await openVaultDb();
  try {
    return await new Promise<T>((resolve, reject) => {
      const tx = db.transaction(VAULT_STORE, mode);
      const request = run(tx.objectStore(VAULT_STORE));
      let result: T;
      request.onsuccess = () => {
        result = request.result;
      };
      // Settle when the transaction does: a write is only done once it is committed.
      tx.oncomplete = () => resolve(result);
      tx.onerror = () => reject(failure(tx.error ?? request.error, 'The vault database failed.'));
      tx.onabort = () => reject(failure(tx.error, 'The vault database write was aborted.'));
    });
  } finally {
    db.close();
  }
}

/** The value stored under `key`, or undefined. */
export function vaultGet(key: string): Promise<unknown> {
  return withStore<unknown>('readonly', (store) => store.get(key));
}

export async function vaultPut(key: string, value: unknown): Promise<void> {
  await withStore('readwrite', (store) => store.put(value, key));
}

/** Deletes the whole database. A delete blocked by another tab's open connection counts as done. */
export function deleteVaultDb(): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = idb().deleteDatabase(VAULT_DB);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(failure(request.error, 'The vault could not be wiped.'));
    request.onblocked = () => resolve();
  });
}
