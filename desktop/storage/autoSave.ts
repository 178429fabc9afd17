// Auto-save of the vault while the settings view is shown: a change of the
// state's content (not of its object, which the workbench builds anew on
// every render) starts a timer again; when it fires the state is saved under
// the passphrase that created or unlocked the vault. Leaving the view or a
// further change cancels the pending save. A failed auto-save is silent.
import { useEffect, useMemo, useRef } from 'react';

export const AUTO_SAVE_DELAY_MS = 800;

export interface AutoSaveOptions<S> {
  /** Auto-save is switched on and the vault is unlocked. */
  enabled: boolean;
  /** The passphrase the vault was created or unlocked with; null while locked. */
  passphrase: string | null;
  state: S;
  save: (passphrase: string, state: S) => Promise<void>;
  delayMs?: number;
}

export function useVaultAutoSave<S>({
  enabled,
  passphrase,
  state,
  save,
  delayMs = AUTO_SAVE_DELAY_MS,
}: AutoSaveOptions<S>): void {
  // Compared by content; a large state is only written out while auto-save can run.
  const active = enabled && !!passphrase;
  const content = useMemo(() => (active ? JSON.stringify(state) : ''), [active, state]);
  const latest = useRef({ state, save });
  useEffect(() => {
    latest.current = { state, save };
  });

  useEffect(() => {
    if (!enabled || !passphrase) return undefined;
    const timer = setTimeout(() => {
      const { state: current, save: run } = latest.current;
      run(passphrase, current).catch(() => {});
    }, delayMs);
    return () => clearTimeout(timer);
  }, [enabled, passphrase, content, delayMs]);
}
