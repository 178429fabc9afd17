// The modal that restores workspaces before today's files are dropped: the
// local vault (when this browser has one), an encrypted bundle, or column
// templates. A failed unlock or import changes nothing; the workbench's
// state is replaced only after a successful decryption, and never over the
// user's work without asking.
import { Lock, X } from 'lucide-react';
import { Dialog } from 'radix-ui';
import { useEffect, useRef, useState } from 'react';

import { importCsvTemplates } from '../core';
import type { CsvTemplate, PersistedState } from '../core';
import { Button } from '../workbench/kit';
import { readFileText, useJsonFilePicker } from '../workbench/JsonFilePicker';
import { TextInput } from '../workbench/TextInput';
import { IMPORT_CANCELLED, importReplacingWithConsent, UNLOCK_CANCELLED, unlockKeepingWork } from './guarded';
import { useQuestion } from './QuestionDialog';
import { importedBundleLine, restoredLine } from './restore';
import { NO_TEMPLATES, plural } from './templates';

export interface RestoreDialogProps {
  open: boolean;
  onClose: () => void;
  /** A vault record exists in this browser profile. */
  hasLocalVault: boolean;
  /** Replaces the workbench's workspaces, active workspace and templates. */
  onRestore: (state: PersistedState) => void;
  /** The workbench's state now: what an unlock or an import would replace. */
  current: PersistedState;
  /** Merges templates into the saved ones by id. */
  onImportTemplates: (templates: CsvTemplate[]) => void;
}

interface Result {
  ok: boolean;
  text: string;
  quiet?: boolean;
}

export const NEED_BUNDLE_PASSPHRASE = 'Enter the bundle passphrase above first.';

export function keptLine(state: PersistedState): string {
  return `Your current work was kept and saved into the vault (${plural(Math.max(state.workspaces.length, 1), 'workspace')}).`;
}

export function RestoreDialog({
  open,
  onClose,
  hasLocalVault,
  onRestore,
  current,
  onImportTemplates,
}: RestoreDialogProps) {
  const [passphrase, setPassphrase] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<Result | null>(null);
  const question = useQuestion('restore-question');
  const latest = useRef(current);
  useEffect(() => {
    latest.current = current;
  });
  const guard = (key: string) => ({
    passphrase: key,
    current: () => latest.current,
    ask: question.ask,
    restore: onRestore,
  });

  // One operation at a time; each clears the last result line first.
  async function run(action: () => Promise<string | Result>) {
    if (busy) return;
    setBusy(true);
    setResult(null);
    try {
      const done = await action();
      setResult(typeof done === 'string' ? { ok: true, text: done } : done);
    } catch (error) {
      setResult({ ok: false, text: error instanceof Error ? error.message : String(error) });
    } finally {
      setBusy(false);
    }
  }

  const unlock = () => {
    if (!passphrase || busy) return;
    void run(async () => {
      const outcome = await unlockKeepingWork(guard(passphrase));
      if (outcome.kind === 'cancelled') return { ok: true, quiet: true, text: UNLOCK_CANCELLED };
      setPassphrase('');
      return outcome.kind === 'kept' ? keptLine(outcome.state) : restoredLine(outcome.state);
    });
  };

  const bundlePicker = useJsonFilePicker((file) => {
    void run(async () => {
      if (!passphrase) throw new Error(NEED_BUNDLE_PASSPHRASE);
      const outcome = await importReplacingWithConsent(guard(passphrase), await readFileText(file));
      if (outcome.kind === 'cancelled') return { ok: true, quiet: true, text: IMPORT_CANCELLED };
      setPassphrase('');
      return importedBundleLine(outcome.state);
    });
  }, 'Encrypted bundle file');

  const templatePicker = useJsonFilePicker((file) => {
    void run(async () => {
      const templates = importCsvTemplates(await readFileText(file));
      if (templates.length === 0) throw new Error(NO_TEMPLATES);
      onImportTemplates(templates);
      return `Loaded ${plural(templates.length, 'custom PM CSV template')}.`;
    });
  }, 'PM CSV template file');

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" data-slot="restore-overlay" />
        <Dialog.Content
          data-slot="restore-dialog"
          className="fixed top-1/2 left-1/2 z-50 max-h-[90vh] w-[95vw] max-w-[520px] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-xl border border-line bg-card p-6 text-fg shadow-xl focus:outline-none"
        >
          <div className="flex items-start justify-between gap-4">
            <Dialog.Title className="flex items-center gap-2 text-lg font-semibold">
              <Lock className="size-5 text-brand" aria-hidden="true" />
              Unlock encrypted local vault
            </Dialog.Title>
            <Dialog.Close asChild>
              <Button variant="ghost" size="sm" aria-label="Close" className="-mt-1 -mr-2 px-2">
                <X className="size-4" aria-hidden="true" />
              </Button>
            </Dialog.Close>
          </div>
          <Dialog.Description className="mt-2 text-sm leading-relaxed text-muted">
            Restore your client TIN workspaces, contract fee schedules, custom PM CSV mapping templates, and saved
            work-item statuses before dropping today&apos;s files. Everything decrypts locally in browser RAM.
          </Dialog.Description>

          <form
            className="mt-5 flex flex-col gap-3"
            onSubmit={(event) => {
              event.preventDefault();
              if (hasLocalVault) unlock();
            }}
          >
            <TextInput
              type="password"
              label="Vault or bundle passphrase"
              value={passphrase}
              onChange={(event) => setPassphrase(event.target.value)}
            />
            <div className="flex flex-wrap gap-2">
              {hasLocalVault && (
                <Button type="submit" disabled={!passphrase || busy}>
                  {busy ? 'Decrypting…' : 'Unlock & restore vault'}
                </Button>
              )}
              <Button type="button" variant="secondary" disabled={!passphrase || busy} onClick={bundlePicker.open}>
                Import encrypted bundle
              </Button>
              {bundlePicker.input}
            </div>
          </form>

          <div className="mt-6 border-t border-line pt-4">
            <h3 className="text-sm font-semibold">Custom PM CSV mapping templates (zero PHI JSON)</h3>
            <p className="mt-1 text-sm text-muted">
              Load a template JSON file now so dropped PM CSVs auto-map immediately.
            </p>
            <Button
              type="button"
              variant="secondary"
              size="sm"
              className="mt-3"
              disabled={busy}
              onClick={templatePicker.open}
            >
              Import PM CSV template JSON
            </Button>
            {templatePicker.input}
          </div>

          {result && (
            <p
              role="status"
              className={`mt-4 text-sm ${result.quiet ? 'text-muted' : result.ok ? 'text-ok' : 'text-bad'}`}
            >
              {result.text}
            </p>
          )}

          <div className="mt-6 flex justify-end">
            <Button type="button" variant="ghost" size="sm" onClick={onClose}>
              Done
            </Button>
          </div>
          {question.dialog}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
