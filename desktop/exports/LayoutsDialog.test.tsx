// @vitest-environment jsdom
// The layouts dialog over a workspace's list: its texts, edits that land in
// the list at once, the selection falling back, the limits on its buttons,
// and the export's request, saved name and failures.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { installBridge } from '../bridge';
import { loadCore } from '../core/load';
import { makeLayout, newWorkspace } from '../core/workspace';
import { EngineProvider } from '../engine';
import { createFakeEngine, type FakeAnswers } from '../engine/testing/fakeEngine';
import { LayoutsDialog } from './LayoutsDialog';

// Rendering the whole column table takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

beforeAll(async () => {
  await loadCore();
});
afterEach(() => {
  cleanup();
  installBridge({ saveFile: undefined });
});

const csvFile = (name: string) => ({ name, mediaType: 'text/csv;charset=utf-8', bytes: new Uint8Array([0xef]) });

function setup({
  layouts = newWorkspace('w', 'W').exportLayouts,
  answers = { exportFile: (args) => csvFile(`quorvial_${args.kind}.csv`) } as FakeAnswers,
  analysisId = 3 as number | null,
  maskPhi = false,
} = {}) {
  const engine = createFakeEngine(answers);
  const saveFile = vi.fn((_name: string, _bytes: Uint8Array, _mime: string) => Promise.resolve());
  installBridge({ saveFile });
  let current = layouts;
  let closes = 0;
  function Holder() {
    const [list, setList] = useState(layouts);
    current = list;
    const [open, setOpen] = useState(true);
    const onClose = () => {
      closes += 1;
      setOpen(false);
    };
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Reopen
        </button>
        <LayoutsDialog
          open={open}
          onClose={onClose}
          layouts={list}
          setLayouts={(change) => setList(change)}
          maskPhi={maskPhi}
          analysisId={analysisId}
          now={() => Date.UTC(2026, 2, 1, 12)}
        />
      </>
    );
  }
  render(
    <EngineProvider engine={engine}>
      <Holder />
    </EngineProvider>,
  );
  return { engine, saveFile, layouts: () => current, closes: () => closes };
}

const dialog = () => screen.getByRole('dialog');
const listNames = () =>
  within(dialog())
    .getAllByRole('listitem')
    .map((item) => item.textContent);
const button = (name: string | RegExp) => within(dialog()).getByRole('button', { name });
const settle = () => act(async () => {});

describe('LayoutsDialog', () => {
  it('shows the presets with the texts of the dialog', () => {
    setup();
    expect(within(dialog()).getByRole('heading', { name: 'Custom Export Column Layouts' })).toBeTruthy();
    expect(dialog().textContent).toContain(
      'Save up to 25 reusable CSV templates (3/25 used). Toggle, reorder, or rename columns for your PM or accounting import.',
    );
    expect(listNames()).toEqual([
      'Quorvial Full Service Lineslines',
      'PM Posting Compactlines',
      'Recovery Queue Summaryqueue',
    ]);
    expect(
      within(dialog())
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['Use', 'Field', 'Custom Header', 'Order']);
    fireEvent.click(button(/PM Posting Compact/));
    expect(screen.getByText('13 of 27 columns enabled · Original identifiers')).toBeTruthy();
    expect(button('Export CSV with “PM Posting Compact”')).toBeTruthy();
  });

  it('writes every edit into the list at once', () => {
    const { layouts } = setup();
    fireEvent.click(button('+ Queue'));
    expect(listNames().at(-1)).toBe('Custom queue layout #4queue');
    expect(within(dialog()).getByLabelText<HTMLInputElement>('Template name').value).toBe('Custom queue layout #4');
    expect(layouts().at(-1)?.id).toBe(`custom-${Date.UTC(2026, 2, 1, 12)}`);

    fireEvent.change(within(dialog()).getByLabelText('Template name'), { target: { value: 'Weekly, posted' } });
    fireEvent.change(within(dialog()).getByLabelText('Custom header for payer'), { target: { value: 'Carrier, Inc' } });
    fireEvent.click(within(dialog()).getByLabelText('Use rank'));
    fireEvent.click(within(dialog()).getAllByRole('button', { name: 'Move down' })[1]!);
    const last = layouts().at(-1)!;
    expect(last.name).toBe('Weekly, posted');
    expect(last.columns.slice(0, 3)).toEqual([
      { key: 'rank', header: 'Rank', enabled: false },
      { key: 'payer', header: 'Carrier, Inc', enabled: true },
      { key: 'type', header: 'Type', enabled: true },
    ]);
    expect(screen.getByText('14 of 15 columns enabled · Original identifiers')).toBeTruthy();

    // Duplicate selects the copy; deleting it selects the first layout.
    fireEvent.click(button('Duplicate'));
    expect(within(dialog()).getByLabelText<HTMLInputElement>('Template name').value).toBe('Weekly, posted (copy)');
    expect(layouts().at(-1)!.id).toBe(`copy-${Date.UTC(2026, 2, 1, 12)}`);
    expect(layouts()).toHaveLength(5);
    fireEvent.click(button('Delete'));
    expect(layouts()).toHaveLength(4);
    expect(within(dialog()).getByLabelText<HTMLInputElement>('Template name').value).toBe(
      'Quorvial Full Service Lines',
    );
  });

  it('keeps the ends of the column list and the limits', () => {
    setup({ layouts: [makeLayout('only', 'Only', 'claims')] });
    const ups = within(dialog()).getAllByRole('button', { name: 'Move up' });
    const downs = within(dialog()).getAllByRole('button', { name: 'Move down' });
    expect([ups[0]!.hasAttribute('disabled'), downs.at(-1)!.hasAttribute('disabled')]).toEqual([true, true]);
    expect(button('Delete').hasAttribute('disabled')).toBe(true);
    cleanup();

    setup({ layouts: Array.from({ length: 25 }, (_, i) => makeLayout(`l${i}`, `L${i}`, 'lines')) });
    for (const name of ['+ Lines', '+ Claims', '+ Queue', 'Duplicate'])
      expect(button(name).hasAttribute('disabled')).toBe(true);
    expect(button('Delete').hasAttribute('disabled')).toBe(false);
  });

  it('turns the export off without an analysis or without a column', () => {
    setup({ analysisId: null });
    expect(button(/^Export CSV with/).hasAttribute('disabled')).toBe(true);
    cleanup();
    setup({ layouts: [makeLayout('one', 'One', 'claims', [])] });
    expect(button('Export CSV with “One”').hasAttribute('disabled')).toBe(true);
    expect(screen.getByText('0 of 13 columns enabled · Original identifiers')).toBeTruthy();
  });

  it('exports the shown layout under the engine’s name', async () => {
    const { engine, saveFile, layouts } = setup({
      maskPhi: true,
      answers: { exportFile: () => csvFile('quorvial_pm_posting_compact_2026-03-01_redacted.csv') },
    });
    fireEvent.click(button(/PM Posting Compact/));
    expect(screen.getByText('13 of 27 columns enabled · PHI redacted')).toBeTruthy();
    fireEvent.click(button('Export CSV with “PM Posting Compact”'));
    await settle();
    expect(engine.calls.at(-1)).toEqual({
      command: 'exportFile',
      args: { kind: 'layoutCsv', analysisId: 3, now: '2026-03-01T12:00:00.000Z', layout: layouts()[1] },
    });
    expect(saveFile).toHaveBeenCalledWith(
      'quorvial_pm_posting_compact_2026-03-01_redacted.csv',
      expect.any(Uint8Array),
      'text/csv;charset=utf-8',
    );
    expect(within(dialog()).queryByRole('alert')).toBeNull();
  });

  it("shows why an export failed, the engine's or the host's, and keeps the layouts", async () => {
    let engineFails = true;
    const { saveFile, layouts } = setup({
      answers: {
        exportFile: () => {
          if (engineFails) throw new Error('The export names no readable layout.');
          return csvFile('x.csv');
        },
      },
    });
    const before = layouts();
    fireEvent.click(button(/^Export CSV with/));
    await settle();
    expect(within(dialog()).getByRole('alert').textContent).toBe(
      'The file could not be written: The export names no readable layout.',
    );
    expect(saveFile).not.toHaveBeenCalled();

    engineFails = false;
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    saveFile.mockImplementationOnce(() => Promise.reject(new Error('No space left on the export drive.')));
    fireEvent.click(button(/^Export CSV with/));
    await settle();
    expect(within(dialog()).getByRole('alert').textContent).toBe(
      'The file could not be saved: No space left on the export drive.',
    );
    expect(layouts()).toBe(before);
    log.mockRestore();

    // Closing ends the failed attempt: the next opening starts without it.
    fireEvent.click(button('Close'));
    fireEvent.click(screen.getByRole('button', { name: 'Reopen' }));
    expect(within(dialog()).queryByRole('alert')).toBeNull();
  });

  it('closes by its button and Escape and keeps its selection between openings', () => {
    const { closes } = setup();
    fireEvent.click(button(/Recovery Queue Summary/));
    fireEvent.click(button('Close'));
    expect(closes()).toBe(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Reopen' }));
    expect(within(dialog()).getByLabelText<HTMLInputElement>('Template name').value).toBe('Recovery Queue Summary');
    fireEvent.keyDown(dialog(), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(closes()).toBe(2);
  });
});
