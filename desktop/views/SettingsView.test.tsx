// @vitest-environment jsdom
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { installBridge } from '../bridge';
import { loadCore, makeCsvTemplate, newWorkspace, writeCsvTemplateFile } from '../core';
import type { CsvTemplate, DetectionSettings, PersistedState } from '../core';
import * as vault from '../storage/vault';
import { SettingsView, type SettingsViewProps } from './SettingsView';

// The real vault, with its saves counted.
vi.mock('../storage/vault', async (importOriginal) => {
  const real = await importOriginal<typeof import('../storage/vault')>();
  return { ...real, saveVault: vi.fn(real.saveVault) };
});

// Key derivation is slow on a busy machine; give the dialogs time to answer.
configure({ asyncUtilTimeout: 10_000 });

beforeAll(async () => {
  await loadCore();
});
beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
  vi.mocked(vault.saveVault).mockClear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const settings: DetectionSettings = { ghostDays: 30, minSamples: 5, lookbackDays: 365, rules: [] };
const good = 'twelve chars';

function state(note = ''): PersistedState {
  const ws = newWorkspace('default', 'Default Workspace');
  if (note) ws.items['denial|P|1|99213|2026-01-02'] = { status: 'todo', note, updatedAt: '2026-01-02T00:00:00.000Z' };
  return { v: 2, activeWorkspaceId: 'default', workspaces: [ws], csvTemplates: [] };
}

function setup(overrides: Partial<SettingsViewProps> = {}) {
  const props: SettingsViewProps = {
    settings,
    setSettings: vi.fn(),
    persisted: state(),
    restore: vi.fn(),
    csvTemplates: [],
    setCsvTemplates: vi.fn(),
    ...overrides,
  };
  const view = render(<SettingsView {...props} />);
  return { ...view, props };
}

const vaultCard = () =>
  within(screen.getByText(/Encrypted local vault/).closest('[data-slot="vault-card"]') as HTMLElement);
const button = (name: string) => vaultCard().getByRole('button', { name }) as HTMLButtonElement;
const field = () =>
  vaultCard().getByLabelText(/passphrase/i, {
    selector: 'input[type="password"]:not([aria-label^="Current"]):not([aria-label^="New"])',
  }) as HTMLInputElement;
const message = () => vaultCard().getByRole('status');
const type = (input: HTMLElement, value: string) => fireEvent.change(input, { target: { value } });

describe('detection settings', { timeout: 20_000 }, () => {
  it('stores whole numbers within range, the default for 0 or empty, and keeps the old value otherwise', () => {
    const first = setup();
    const ghost = screen.getByLabelText('Flag submitted claims as unpaid after (days)');
    type(ghost, '45');
    expect(first.props.setSettings).toHaveBeenLastCalledWith({ ...settings, ghostDays: 45 });
    cleanup();
    const again = setup({ settings: { ...settings, ghostDays: 45 } });
    type(screen.getByLabelText('Flag submitted claims as unpaid after (days)'), '0');
    expect(again.props.setSettings).toHaveBeenLastCalledWith({ ...settings, ghostDays: 30 });
    cleanup();
    const { props } = setup();
    const ghost2 = screen.getByLabelText('Flag submitted claims as unpaid after (days)');
    for (const bad of ['400', '-3', '4.5', '6']) {
      type(ghost2, bad);
      expect(screen.getByText('Enter a whole number from 7 to 365. Kept 30.')).toBeTruthy();
    }
    expect(props.setSettings).not.toHaveBeenCalled();
    fireEvent.blur(ghost2);
    expect((ghost2 as HTMLInputElement).value).toBe('30');
    expect(screen.getByText('Enter a whole number from 7 to 365. Kept 30.')).toBeTruthy();

    type(screen.getByLabelText('PLB takeback contractual lookback window (days)'), '');
    expect(props.setSettings).not.toHaveBeenCalled(); // already the default
    type(screen.getByLabelText('Minimum samples for an underpayment baseline'), '12');
    expect(props.setSettings).toHaveBeenLastCalledWith({ ...settings, minSamples: 12 });
  });

  it('adds, edits and removes payer rules by position', () => {
    const rules = [
      { pattern: 'Aetna', appealDays: 180, timelyFilingDays: 90 },
      { pattern: 'Cigna', appealDays: 120, timelyFilingDays: 90 },
    ];
    const { props } = setup({ settings: { ...settings, rules } });
    fireEvent.click(screen.getByRole('button', { name: '+ Add payer rule' }));
    expect(props.setSettings).toHaveBeenLastCalledWith({
      ...settings,
      rules: [...rules, { pattern: '', appealDays: 180, timelyFilingDays: 90 }],
    });
    type(screen.getAllByLabelText('Appeal')[1]!, '');
    expect(props.setSettings).toHaveBeenLastCalledWith({
      ...settings,
      rules: [rules[0], { ...rules[1], appealDays: 0 }],
    });
    type(screen.getAllByLabelText('Filing')[0]!, '1.5');
    expect(screen.getByText(/Enter a whole number from 0 to 3650/)).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove rule' })[0]!);
    expect(props.setSettings).toHaveBeenLastCalledWith({ ...settings, rules: [rules[1]] });
  });
});

describe('vault card', { timeout: 20_000 }, () => {
  it('waits for the answer on an existing vault before offering a button, then unlocks it', async () => {
    await vault.saveVault(good, state('kept note'));
    const { props } = setup();
    expect(button('Create vault').disabled).toBe(true);
    await waitFor(() => expect(vaultCard().getByRole('button', { name: 'Unlock & restore' })).toBeTruthy());
    type(field(), 'wrong passphrase');
    fireEvent.click(button('Unlock & restore'));
    await waitFor(() => expect(message().textContent).toBe('Wrong passphrase.'));
    expect(message().className).toContain('text-bad');
    expect(props.restore).not.toHaveBeenCalled();

    type(field(), good);
    fireEvent.click(button('Unlock & restore'));
    await waitFor(() => expect(message().textContent).toBe('Vault unlocked and restored.'));
    const restored = vi.mocked(props.restore).mock.calls[0]![0];
    expect(restored.workspaces[0]!.items['denial|P|1|99213|2026-01-02']?.note).toBe('kept note');
    expect(button('Save now').disabled).toBe(false);
  });

  it('creates with 12 characters, saves, wipes back to "Create vault"', async () => {
    const onVaultExistsChange = vi.fn();
    setup({ onVaultExistsChange });
    await waitFor(() =>
      expect(vaultCard().getByRole('form', { hidden: true }).getAttribute('aria-busy')).toBe('false'),
    );
    type(field(), 'eleven char');
    expect(button('Export encrypted bundle').disabled).toBe(true);
    fireEvent.click(button('Create vault'));
    await waitFor(() => expect(message().textContent).toBe('Use at least 12 characters.'));
    expect(await vault.hasVault()).toBe(false);

    type(field(), good);
    expect(button('Export encrypted bundle').disabled).toBe(false);
    fireEvent.click(button('Create vault'));
    await waitFor(() => expect(message().textContent).toBe('Vault created.'));
    expect(onVaultExistsChange).toHaveBeenLastCalledWith(true);
    expect((vaultCard().getByLabelText('Auto-save while unlocked') as HTMLInputElement).disabled).toBe(false);
    fireEvent.click(button('Save now'));
    await waitFor(() => expect(message().textContent).toBe('Saved 1 workspace(s).'));

    fireEvent.click(button('Wipe vault'));
    await waitFor(() => expect(message().textContent).toBe('Vault wiped from this browser.'));
    expect(field().value).toBe('');
    expect(button('Create vault')).toBeTruthy();
    expect(button('Save now').disabled).toBe(true);
    expect(await vault.hasVault()).toBe(false);
    expect(onVaultExistsChange).toHaveBeenLastCalledWith(false);
  });

  it('auto-saves under the passphrase the vault was unlocked with, never under an edited one', async () => {
    await vault.saveVault(good, state());
    const saves = vi.mocked(vault.saveVault);
    saves.mockClear();
    const { rerender, props, unmount } = setup();
    await waitFor(() => expect(vaultCard().getByRole('button', { name: 'Unlock & restore' })).toBeTruthy());
    type(field(), good);
    fireEvent.click(button('Unlock & restore'));
    await waitFor(() => expect(message().textContent).toBe('Vault unlocked and restored.'));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fireEvent.click(vaultCard().getByLabelText('Auto-save while unlocked'));
    act(() => vi.advanceTimersByTime(800));
    expect(saves).toHaveBeenCalledTimes(1); // switching it on counts as a change
    type(field(), 'typo');
    act(() => vi.advanceTimersByTime(2000));
    expect(saves).toHaveBeenCalledTimes(1);

    for (const note of ['a', 'ab', 'abc']) {
      rerender(<SettingsView {...props} persisted={state(note)} />);
      act(() => vi.advanceTimersByTime(300));
    }
    expect(saves).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(500));
    expect(saves).toHaveBeenCalledTimes(2);
    expect(saves).toHaveBeenLastCalledWith(good, state('abc'));

    fireEvent.click(button('Save now'));
    expect(saves).toHaveBeenLastCalledWith(good, state('abc'));
    vi.useRealTimers();
    await waitFor(() => expect(message().textContent).toBe('Saved 1 workspace(s).'));
    const typoFails = vault.unlockVault('typo');
    await expect(typoFails).rejects.toThrow('Wrong passphrase.');
    expect((await vault.unlockVault(good)) as PersistedState).toEqual(state('abc'));

    // Leaving the tab cancels a pending save.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    rerender(<SettingsView {...props} persisted={state('after')} />);
    unmount();
    act(() => vi.advanceTimersByTime(2000));
    expect(saves).toHaveBeenCalledTimes(3);
  }, 20_000);

  it('changes the passphrase only with the current one and 12 characters', async () => {
    setup();
    await waitFor(() =>
      expect(vaultCard().getByRole('form', { hidden: true }).getAttribute('aria-busy')).toBe('false'),
    );
    type(field(), good);
    fireEvent.click(button('Create vault'));
    await waitFor(() => expect(message().textContent).toBe('Vault created.'));
    fireEvent.click(button('Change passphrase'));
    const current = vaultCard().getByLabelText('Current passphrase');
    const next = vaultCard().getByLabelText('New passphrase (12+ characters)');
    const change = () => fireEvent.submit(current.closest('form')!);
    type(current, 'not it at all');
    type(next, 'a brand new passphrase');
    change();
    await waitFor(() =>
      expect(message().textContent).toBe('The current passphrase is not the one this vault was unlocked with.'),
    );
    type(current, good);
    type(next, 'too short');
    change();
    await waitFor(() => expect(message().textContent).toBe('Use at least 12 characters.'));
    type(next, 'a brand new passphrase');
    change();
    await waitFor(() =>
      expect(message().textContent).toBe('Passphrase changed. Use the new one to unlock from now on.'),
    );
    await expect(vault.unlockVault(good)).rejects.toThrow('Wrong passphrase.');
    expect(await vault.unlockVault('a brand new passphrase')).toEqual(state());
  }, 20_000);

  it('exports a bundle through the host and imports one without touching the vault', async () => {
    const saveFile = vi.fn(() => Promise.resolve());
    installBridge({ saveFile });
    const { props } = setup();
    await waitFor(() =>
      expect(vaultCard().getByRole('form', { hidden: true }).getAttribute('aria-busy')).toBe('false'),
    );
    type(field(), 'bundle passphrase');
    fireEvent.click(button('Export encrypted bundle'));
    await waitFor(() => expect(message().textContent).toBe('Encrypted workspace bundle exported.'));
    const [name, bytes, mime] = saveFile.mock.calls[0] as unknown as [string, Uint8Array, string];
    expect(name).toMatch(/^quorvial_vault_\d{4}-\d{2}-\d{2}\.quorvial\.json$/);
    expect(mime).toBe('application/json');
    const text = new TextDecoder().decode(bytes);

    fireEvent.change(vaultCard().getByLabelText('Encrypted bundle file'), {
      target: { files: [new File([text], 'b.json')] },
    });
    await waitFor(() => expect(message().textContent).toBe('Encrypted workspace bundle imported.'));
    expect(vi.mocked(props.restore).mock.calls[0]![0]).toEqual(state());
    expect(await vault.hasVault()).toBe(false);
  });
});

describe('template card', () => {
  const template = (id: string, name: string): CsvTemplate =>
    makeCsvTemplate(name, 'Generic', ['DOS', 'CPT', 'Charge'], { dos: 0, cpt: 1, charge: 2 }, id, Date.UTC(2026, 0, 1));

  it('imports by merging on id, deletes, and refuses a file without templates', async () => {
    const saved = [template('a', 'A'), template('b', 'B')];
    let list = saved;
    const setCsvTemplates = vi.fn((update: CsvTemplate[] | ((t: CsvTemplate[]) => CsvTemplate[])) => {
      list = typeof update === 'function' ? update(list) : update;
    });
    setup({ csvTemplates: saved, setCsvTemplates });
    expect(screen.getByText('Custom PM CSV mapping templates (2)')).toBeTruthy();
    expect(screen.getAllByText('3 mapped columns')).toHaveLength(2);
    const input = screen.getByLabelText('Template JSON file');
    fireEvent.change(input, { target: { files: [new File([writeCsvTemplateFile([template('b', 'B2')])], 't.json')] } });
    await waitFor(() => expect(screen.getByText('Imported 1 custom PM CSV template(s).')).toBeTruthy());
    expect(list.map((t) => t.name)).toEqual(['A', 'B2']);

    fireEvent.change(input, { target: { files: [new File(['[]'], 't.json')] } });
    await waitFor(() =>
      expect(screen.getByText('No valid PM CSV mapping templates found in that JSON file.').className).toContain(
        'text-bad',
      ),
    );

    fireEvent.click(screen.getAllByRole('button', { name: 'Delete' })[0]!);
    expect(list.map((t) => t.name)).toEqual(['B2']);
    expect(screen.getByText('Deleted template “A”.')).toBeTruthy();
  });

  it('without a setter offers neither import nor delete', () => {
    setup({ csvTemplates: [template('a', 'A')], setCsvTemplates: undefined });
    expect(screen.queryByRole('button', { name: 'Import template JSON' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Delete' })).toBeNull();
  });
});
