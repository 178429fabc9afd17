// The encrypted local vault and the encrypted workspace bundle. Saving
// (now or automatically) always uses the passphrase the vault was created
// or unlocked with in this view, never whatever the field holds later: a
// slip of the keyboard after unlocking must not re-key the vault. Changing
// the passphrase asks for the current one. Bundles are encrypted under the
// passphrase in the field, which is independent of the vault's. Unlocking
// over unsaved work and importing over the user's workspaces ask first;
// after an import auto-save waits for an explicit save, so the vault keeps
// the user's own state until then.
import { useEffect, useId, useRef, useState } from 'react';

import type { PersistedState } from '../../core';
import { saveOutputFile } from '../../bridge';
import { useVaultAutoSave } from '../../storage/autoSave';
import {
  IMPORT_CANCELLED,
  importReplacingWithConsent,
  UNLOCK_CANCELLED,
  unlockKeepingWork,
} from '../../storage/guarded';
import { useQuestion } from '../../storage/QuestionDialog';
import { BUNDLE_TYPE, bundleFileName, exportBundle, hasVault, saveVault, wipeVault } from '../../storage/vault';
import { NEED_BUNDLE_PASSPHRASE } from '../../storage/RestoreDialog';
import { Button, Card } from '../../workbench/kit';
import { readFileText, useJsonFilePicker } from '../../workbench/JsonFilePicker';
import { TextInput } from '../../workbench/TextInput';

export const MIN_PASSPHRASE = 12;
export const SHORT_PASSPHRASE = 'Use at least 12 characters.';
export const VAULT_ALREADY_EXISTS = 'A vault already exists on this browser. Unlock it, or wipe it first.';
export const CURRENT_PASSPHRASE_WRONG = 'The current passphrase is not the one this vault was unlocked with.';
export const KEPT_AND_SAVED = 'Vault unlocked. Your current work was kept and saved into it.';
export const AUTO_SAVE_PAUSED =
  'Auto-save is paused after the bundle import, so the vault keeps your own state. Press “Save now” to save the imported workspaces into it.';

export interface VaultCardProps {
  persisted: PersistedState;
  restore: (state: PersistedState) => void;
  /** Told when this view creates or wipes the vault. */
  onVaultExistsChange?: (exists: boolean) => void;
}

interface Message {
  ok: boolean;
  text: string;
  /** Neither success nor failure: an action the user called off. */
  quiet?: boolean;
}

export function VaultCard({ persisted, restore, onVaultExistsChange }: VaultCardProps) {
  // null until hasVault answers: until then no vault button can be used, so
  // a quick "Create vault" can never overwrite a vault that exists.
  const [exists, setExists] = useState<boolean | null>(null);
  const [passphrase, setPassphrase] = useState('');
  // The passphrase that created or unlocked the vault; null while locked.
  const [session, setSession] = useState<string | null>(null);
  const [autoSave, setAutoSave] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const [changing, setChanging] = useState(false);
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  // Set by a bundle import, cleared by the next explicit save.
  const [paused, setPaused] = useState(false);
  const autoSaveId = useId();
  const question = useQuestion('vault-question');
  // The state at the moment a question is answered, not when it was asked.
  const latest = useRef(persisted);
  useEffect(() => {
    latest.current = persisted;
  });

  useEffect(() => {
    let live = true;
    void hasVault().then((answer) => {
      if (live) setExists(answer);
    });
    return () => {
      live = false;
    };
  }, []);

  const unlocked = session !== null;
  useVaultAutoSave({
    enabled: autoSave && unlocked && !paused,
    passphrase: session,
    state: persisted,
    save: saveVault,
  });

  const setVaultExists = (value: boolean) => {
    setExists(value);
    onVaultExistsChange?.(value);
  };

  // Every action reports its failure as the vault message; the last one to finish speaks.
  const guarded = (action: () => Promise<string | Message>) => {
    void action().then(
      (result) => setMessage(typeof result === 'string' ? { ok: true, text: result } : result),
      (error: unknown) => setMessage({ ok: false, text: error instanceof Error ? error.message : String(error) }),
    );
  };

  const create = () =>
    guarded(async () => {
      if (passphrase.length < MIN_PASSPHRASE) throw new Error(SHORT_PASSPHRASE);
      if (await hasVault()) {
        setVaultExists(true);
        throw new Error(VAULT_ALREADY_EXISTS);
      }
      const key = passphrase;
      await saveVault(key, persisted);
      setVaultExists(true);
      setSession(key);
      return 'Vault created.';
    });

  const guard = (key: string) => ({ passphrase: key, current: () => latest.current, ask: question.ask, restore });

  const unlock = () =>
    guarded(async () => {
      const key = passphrase;
      const result = await unlockKeepingWork(guard(key));
      if (result.kind === 'cancelled') return { ok: true, quiet: true, text: UNLOCK_CANCELLED };
      setSession(key);
      setPaused(false);
      return result.kind === 'kept' ? KEPT_AND_SAVED : 'Vault unlocked and restored.';
    });

  const saveNow = () =>
    guarded(async () => {
      if (session === null) throw new Error('Unlock the vault first.');
      await saveVault(session, persisted);
      setPaused(false);
      return `Saved ${Math.max(persisted.workspaces.length, 1)} workspace(s).`;
    });

  const wipe = () =>
    guarded(async () => {
      await wipeVault();
      setVaultExists(false);
      setSession(null);
      setPassphrase('');
      setChanging(false);
      return 'Vault wiped from this browser.';
    });

  const changePassphrase = () =>
    guarded(async () => {
      if (session === null || current !== session) throw new Error(CURRENT_PASSPHRASE_WRONG);
      if (next.length < MIN_PASSPHRASE) throw new Error(SHORT_PASSPHRASE);
      const key = next;
      await saveVault(key, persisted);
      setSession(key);
      setPaused(false);
      setChanging(false);
      setCurrent('');
      setNext('');
      return 'Passphrase changed. Use the new one to unlock from now on.';
    });

  const exportEncrypted = () =>
    guarded(async () => {
      const text = await exportBundle(passphrase, persisted);
      saveOutputFile(bundleFileName(), text, BUNDLE_TYPE);
      return 'Encrypted workspace bundle exported.';
    });

  const bundlePicker = useJsonFilePicker((file) => {
    guarded(async () => {
      if (!passphrase) throw new Error(NEED_BUNDLE_PASSPHRASE);
      const text = await readFileText(file);
      // Paused in the same update that replaces the state, so the change starts no auto-save.
      const replace = (state: PersistedState) => {
        setPaused(true);
        restore(state);
      };
      const result = await importReplacingWithConsent(
        { ...guard(passphrase), restore: replace },
        text,
        exists === true,
      );
      if (result.kind === 'cancelled') return { ok: true, quiet: true, text: IMPORT_CANCELLED };
      return 'Encrypted workspace bundle imported.';
    });
  }, 'Encrypted bundle file');

  const checked = exists !== null;
  return (
    <Card className="p-5" data-slot="vault-card">
      <h2 className="text-base font-semibold">Encrypted local vault &amp; team handoff (optional)</h2>
      <p className="mt-2 text-sm leading-relaxed text-muted">
        RAM-only is the default: close the tab and everything is gone. Turn on the vault to keep client TIN workspaces,
        work-item statuses, notes, fee schedules, custom PM CSV mapping templates, and export layouts between sessions —
        encrypted with AES-GCM-256 in IndexedDB. No raw files are stored. We can’t recover a lost passphrase.
      </p>

      <form
        className="mt-4 flex flex-col gap-3"
        aria-label="Vault"
        aria-busy={!checked}
        onSubmit={(event) => {
          event.preventDefault();
          if (!checked || !passphrase) return;
          if (exists) unlock();
          else create();
        }}
      >
        <TextInput
          type="password"
          label={exists ? 'Vault passphrase' : 'Choose a passphrase (12+ characters)'}
          value={passphrase}
          onChange={(event) => setPassphrase(event.target.value)}
        />
        {unlocked && passphrase !== session && passphrase !== '' && (
          <p className="-mt-1 text-xs text-muted">
            The vault keeps saving under the passphrase it was unlocked with. To change it, use “Change passphrase”.
          </p>
        )}
        <div className="flex flex-wrap gap-2">
          <Button type="submit" disabled={!checked || !passphrase}>
            {exists ? 'Unlock & restore' : 'Create vault'}
          </Button>
          <Button type="button" variant="secondary" disabled={!unlocked} onClick={saveNow}>
            Save now
          </Button>
          <Button type="button" variant="danger" disabled={!exists} onClick={wipe}>
            Wipe vault
          </Button>
        </div>
      </form>

      <div className="mt-3 flex flex-wrap items-center justify-between gap-3">
        <label
          htmlFor={autoSaveId}
          className={`flex items-center gap-2 text-sm ${unlocked ? 'text-fg' : 'text-muted'}`}
        >
          <input
            id={autoSaveId}
            type="checkbox"
            checked={autoSave}
            disabled={!unlocked}
            onChange={(event) => setAutoSave(event.target.checked)}
            className="size-4 accent-[var(--brand)]"
          />
          Auto-save while unlocked
        </label>
        {unlocked && !changing && (
          <Button type="button" variant="ghost" size="sm" onClick={() => setChanging(true)}>
            Change passphrase
          </Button>
        )}
      </div>

      {paused && unlocked && autoSave && (
        <p className="mt-2 text-xs text-warn" data-slot="auto-save-paused">
          {AUTO_SAVE_PAUSED}
        </p>
      )}

      {unlocked && changing && (
        <form
          className="mt-3 flex flex-col gap-2 rounded-lg border border-line bg-subtle p-3"
          data-slot="change-passphrase"
          onSubmit={(event) => {
            event.preventDefault();
            changePassphrase();
          }}
        >
          {[
            { label: 'Current passphrase', value: current, set: setCurrent },
            { label: 'New passphrase (12+ characters)', value: next, set: setNext },
          ].map(({ label, value, set }) => (
            <TextInput
              key={label}
              type="password"
              label={label}
              value={value}
              onChange={(event) => set(event.target.value)}
            />
          ))}
          <div className="flex gap-2">
            <Button type="submit" size="sm" disabled={!current || !next}>
              Change passphrase
            </Button>
            <Button
              type="button"
              variant="ghost"
              size="sm"
              onClick={() => {
                setChanging(false);
                setCurrent('');
                setNext('');
              }}
            >
              Cancel
            </Button>
          </div>
        </form>
      )}

      <div className="mt-5 border-t border-line pt-4">
        <p className="text-sm font-medium text-fg">Offline encrypted workspace bundle (zero-cloud team sharing)</p>
        <div className="mt-3 flex flex-wrap gap-2">
          <Button
            type="button"
            variant="secondary"
            size="sm"
            disabled={passphrase.length < MIN_PASSPHRASE}
            onClick={exportEncrypted}
          >
            Export encrypted bundle
          </Button>
          <Button type="button" variant="secondary" size="sm" disabled={!passphrase} onClick={bundlePicker.open}>
            Import encrypted bundle
          </Button>
          {bundlePicker.input}
        </div>
      </div>

      {message && (
        <p
          role="status"
          className={`mt-4 text-sm ${message.quiet ? 'text-muted' : message.ok ? 'text-ok' : 'text-bad'}`}
        >
          {message.text}
        </p>
      )}
      {question.dialog}
    </Card>
  );
}
