// @vitest-environment jsdom
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { loadCore, makeCsvTemplate, newWorkspace, writeCsvTemplateFile } from '../core';
import type { PersistedState } from '../core';
import { RestoreDialog } from './RestoreDialog';
import { IMPORT_CANCELLED, UNLOCK_CANCELLED } from './guarded';
import { vaultGet } from './db';
import { exportBundle, saveVault, unlockVault } from './vault';

// Key derivation is slow on a busy machine; give the dialogs time to answer.
configure({ asyncUtilTimeout: 10_000 });

beforeAll(async () => {
  await loadCore();
});
beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});
afterEach(cleanup);

const passphrase = 'restore me please';
const template = (id: string) =>
  makeCsvTemplate(id, 'Generic', ['DOS', 'CPT', 'Charge'], { dos: 0, cpt: 1, charge: 2 }, id);
const threeWorkspaces = () => ({
  v: 2,
  activeWorkspaceId: 'b',
  workspaces: [
    { id: 'a', name: 'A' },
    { id: 'b', name: 'B' },
    { id: 'c', name: 'C' },
  ],
  csvTemplates: [template('t1'), template('t2')],
});

const blank = (): PersistedState => ({
  v: 2,
  activeWorkspaceId: 'default',
  workspaces: [newWorkspace('default', 'Default Workspace')],
  csvTemplates: [],
});

function setup(hasLocalVault: boolean, current: PersistedState = blank()) {
  const onRestore = vi.fn();
  const onImportTemplates = vi.fn();
  const onClose = vi.fn();
  render(
    <RestoreDialog
      open
      hasLocalVault={hasLocalVault}
      onClose={onClose}
      onRestore={onRestore}
      current={current}
      onImportTemplates={onImportTemplates}
    />,
  );
  const field = screen.getByPlaceholderText('Vault or bundle passphrase') as HTMLInputElement;
  return { onRestore, onImportTemplates, onClose, field };
}

function pick(label: string, text: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { files: [new File([text], 'x.json')] } });
}

describe('RestoreDialog', { timeout: 20_000 }, () => {
  it('unlocks the local vault, counts what it restored and clears the field; a wrong passphrase restores nothing', async () => {
    await saveVault(passphrase, threeWorkspaces());
    const { onRestore, field } = setup(true);
    const unlock = screen.getByRole('button', { name: 'Unlock & restore vault' }) as HTMLButtonElement;
    expect(unlock.disabled).toBe(true);

    fireEvent.change(field, { target: { value: `${passphrase} ` } });
    fireEvent.submit(field.form!);
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Wrong passphrase.'));
    expect(screen.getByRole('status').className).toContain('text-bad');
    expect(onRestore).not.toHaveBeenCalled();
    expect(field.value).toBe(`${passphrase} `);

    fireEvent.change(field, { target: { value: passphrase } });
    fireEvent.click(unlock);
    expect(unlock.textContent).toBe('Decrypting…');
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe('Restored 3 workspaces and 2 custom PM CSV templates.'),
    );
    expect(onRestore).toHaveBeenCalledTimes(1);
    expect(onRestore.mock.calls[0]![0]).toMatchObject({ v: 2, activeWorkspaceId: 'b' });
    expect(field.value).toBe('');
  });

  it('without a local vault offers no unlock, but imports bundles and templates', async () => {
    const { onRestore, onImportTemplates, field } = setup(false);
    expect(screen.queryByRole('button', { name: 'Unlock & restore vault' })).toBeNull();
    const importButton = screen.getByRole('button', { name: 'Import encrypted bundle' }) as HTMLButtonElement;
    expect(importButton.disabled).toBe(true);

    pick('Encrypted bundle file', await exportBundle(passphrase, { v: 2, workspaces: [{ id: 'x', name: 'X' }] }));
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe('Enter the bundle passphrase above first.'),
    );

    fireEvent.change(field, { target: { value: passphrase } });
    expect(importButton.disabled).toBe(false);
    pick('Encrypted bundle file', await exportBundle(passphrase, [1, 2, 3]));
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe(
        'This bundle holds no Quorvial workspaces, so nothing was restored.',
      ),
    );
    pick('Encrypted bundle file', await exportBundle(passphrase, { v: 2, workspaces: [{ id: 'x', name: 'X' }] }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Imported bundle: 1 workspace.'));
    expect(onRestore).toHaveBeenCalledTimes(1);

    pick('PM CSV template file', '{"templates": []}');
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe('No valid PM CSV mapping templates found in that JSON file.'),
    );
    const saved = template('t1');
    pick('PM CSV template file', writeCsvTemplateFile([saved]));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Loaded 1 custom PM CSV template.'));
    expect(onImportTemplates).toHaveBeenCalledWith([saved]);
  }, 20_000);

  it('asks before an unlock or an import replaces open work, and changes nothing on Cancel', async () => {
    await saveVault(passphrase, threeWorkspaces());
    const record = () => vaultGet('state').then((r) => JSON.stringify(r));
    const before = await record();
    const mine = blank();
    mine.workspaces[0]!.items = {
      k: { status: 'appealed', note: 'called twice', updatedAt: '2026-12-15T10:00:00.000Z' },
    };
    const { onRestore, field } = setup(true, mine);
    const answer = async (name: string) => {
      const question = await screen.findByRole('alertdialog');
      expect(question.textContent).toContain('decisions or notes on 1 item');
      fireEvent.click(screen.getByRole('button', { name }));
      await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    };

    fireEvent.change(field, { target: { value: passphrase } });
    fireEvent.submit(field.form!);
    await answer('Cancel');
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(UNLOCK_CANCELLED));
    expect(onRestore).not.toHaveBeenCalled();
    expect(await record()).toBe(before);

    fireEvent.submit(field.form!);
    await answer('Keep my work and save it');
    await waitFor(() => expect(screen.getByRole('status').textContent).toMatch(/^Your current work was kept/));
    const kept = onRestore.mock.calls[0]![0] as PersistedState;
    expect(kept.workspaces.map((w) => w.id)).toEqual(['default', 'a', 'b', 'c']);
    expect(await unlockVault(passphrase)).toEqual(kept);

    fireEvent.change(field, { target: { value: passphrase } });
    pick('Encrypted bundle file', await exportBundle(passphrase, { v: 2, workspaces: [{ id: 'x', name: 'X' }] }));
    const question = await screen.findByRole('alertdialog');
    expect(question.textContent).toContain('This bundle holds 1 workspace (X).');
    expect(question.textContent).toContain('Importing it replaces your 1 workspace (Default Workspace).');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(IMPORT_CANCELLED));
    expect(onRestore).toHaveBeenCalledTimes(1);
  });

  it('closes by Done, by Escape and by its close button', () => {
    const { onClose } = setup(false);
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
