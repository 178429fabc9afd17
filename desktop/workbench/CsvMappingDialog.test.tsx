// @vitest-environment jsdom
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { autoMapColumns, loadCore, makeCsvTemplate, makePendingCsvImport, writeCsvTemplateFile } from '../core';
import type { PendingCsvImport } from '../core';
import { CsvMappingDialog, type CsvMappingDialogProps } from './CsvMappingDialog';

// Key derivation is slow on a busy machine; give the dialogs time to answer.
configure({ asyncUtilTimeout: 10_000 });

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const header = ['Claim #', 'Patient Name', 'Member ID', 'Date of Service', 'CPT', 'Charge'];
const rows = [
  header,
  ['C1', 'Doe, Jane', 'M100', '2026-01-02', '99213', '120.00'],
  ['C2', 'Roe, Rick', 'M200', '2026-01-03', '99214', '180.00'],
  ['C3', 'Poe, Edgar', 'M300', '2026-01-04', '99215', '240.00'],
  ['C4', 'Loe, Lou', 'M400', '2026-01-05', '99212', '60.00'],
];

function setup(overrides: Partial<CsvMappingDialogProps> & { pending: PendingCsvImport }) {
  const props: CsvMappingDialogProps = {
    savedTemplates: [],
    onSaveTemplate: vi.fn(),
    onDeleteTemplate: vi.fn(),
    onImportTemplates: vi.fn(),
    onCancel: vi.fn(),
    onConfirm: vi.fn(),
    ...overrides,
  };
  const view = render(<CsvMappingDialog {...props} />);
  return { ...view, props };
}

function fieldSelect(label: string): HTMLSelectElement {
  return screen.getByLabelText(new RegExp(`^${label.replace(/[/()]/g, '\\$&')}( \\*)?$`)) as HTMLSelectElement;
}

function pickFile(input: HTMLElement, text: string) {
  const file = new File([text], 'templates.json', { type: 'application/json' });
  fireEvent.change(input, { target: { files: [file] } });
}

describe('CsvMappingDialog', { timeout: 20_000 }, () => {
  it('describes the file, offers unnamed columns by number and names what is missing on the confirm button', () => {
    const headerOnly = makePendingCsvImport('only-header.csv', [['DOS', 'CPT', '', 'Amount']], []);
    setup({ pending: { ...headerOnly, mapping: {} } });
    expect(screen.getByText(/only-header\.csv/).closest('p')?.textContent).toContain('only-header.csv · 0 rows.');
    expect(within(screen.getByRole('table')).queryAllByRole('row')).toHaveLength(1);
    for (const select of screen.getAllByRole('combobox').slice(1)) {
      if (select.getAttribute('aria-label') === 'Saved CSV template') continue;
      expect(
        within(select)
          .getAllByRole('option')
          .map((o) => o.textContent),
      ).toContain('Column 3');
    }
    expect(
      (
        screen.getByRole('button', {
          name: 'Map Date of service, CPT / HCPCS, Billed / charge amount',
        }) as HTMLButtonElement
      ).disabled,
    ).toBe(true);

    fireEvent.change(fieldSelect('Date of service'), { target: { value: '0' } });
    fireEvent.change(fieldSelect('Billed / charge amount'), { target: { value: '3' } });
    expect((screen.getByRole('button', { name: 'Map CPT / HCPCS' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(fieldSelect('CPT / HCPCS'), { target: { value: '1' } });
    expect((screen.getByRole('button', { name: 'Use these columns' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('confirms with the mapping, skips by button and by Escape', () => {
    const pending = makePendingCsvImport('claims.csv', rows, []);
    const { props } = setup({ pending });
    fireEvent.click(screen.getByRole('button', { name: 'Use these columns' }));
    expect(props.onConfirm).toHaveBeenCalledWith(autoMapColumns(header));
    fireEvent.click(screen.getByRole('button', { name: 'Skip file' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(props.onCancel).toHaveBeenCalledTimes(2);
  });

  it('applies a matched template, clears the selection on a manual change and keeps the badge', () => {
    const template = makeCsvTemplate('Clinic A — Kareo', 'Tebra / Kareo', header, autoMapColumns(header), 'tpl-a');
    const pending = makePendingCsvImport('claims.csv', rows, [template]);
    setup({ pending, savedTemplates: [template] });
    expect(screen.getByText('Auto-matched template: Clinic A — Kareo')).toBeTruthy();
    const select = screen.getByLabelText('Saved CSV template') as HTMLSelectElement;
    expect(select.value).toBe('tpl-a');
    expect(select.options[0]?.textContent).toBe('— Apply a saved template (1) —');
    fireEvent.change(fieldSelect('Units'), { target: { value: '5' } });
    expect(select.value).toBe('');
    expect(screen.getByText('Auto-matched template: Clinic A — Kareo')).toBeTruthy();

    fireEvent.change(select, { target: { value: 'tpl-a' } });
    expect(screen.getByRole('status').textContent).toBe('Applied template “Clinic A — Kareo”.');
    expect(fieldSelect('Units').value).toBe('');
    expect((screen.getByLabelText('PM system') as HTMLSelectElement).value).toBe('Tebra / Kareo');
  });

  it('re-runs the automatic mapping when the PM system changes', () => {
    const pending = makePendingCsvImport('claims.csv', rows, []);
    setup({ pending });
    fireEvent.change(fieldSelect('CPT / HCPCS'), { target: { value: '' } });
    fireEvent.change(screen.getByLabelText('PM system'), { target: { value: 'Generic' } });
    expect(fieldSelect('CPT / HCPCS').value).toBe(String(autoMapColumns(header, 'Generic').cpt));
  });

  it('saves a named template and imports templates, applying one that fits', async () => {
    const pending = makePendingCsvImport('claims.csv', rows, []);
    const { props } = setup({ pending });
    const save = screen.getByRole('button', { name: 'Save template' });
    expect((save as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Template name'), { target: { value: '  Clinic B  ' } });
    fireEvent.click(save);
    expect(props.onSaveTemplate).toHaveBeenCalledWith(
      expect.objectContaining({ name: 'Clinic B', pmSystem: 'Auto-detect' }),
    );
    expect(screen.getByRole('status').textContent).toBe('Saved template “Clinic B” (column headers only — zero PHI).');

    const input = screen.getByLabelText('Template JSON file');
    const foreign = (id: string) => makeCsvTemplate(id, 'Generic', ['A', 'B', 'C'], { dos: 0, cpt: 1, charge: 2 }, id);
    const before = fieldSelect('Date of service').value;
    pickFile(input, writeCsvTemplateFile([foreign('x'), foreign('y')]));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Imported 2 template(s).'));
    expect(fieldSelect('Date of service').value).toBe(before);

    const fitting = makeCsvTemplate('Fits', 'Generic', header, { dos: 3, cpt: 4, charge: 5 }, 'fits');
    pickFile(input, writeCsvTemplateFile([foreign('z'), fitting]));
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe('Imported 2 template(s) and applied “Fits”.'),
    );
    expect(fieldSelect('Patient name (full)').value).toBe('');
    expect(props.onImportTemplates).toHaveBeenCalledTimes(2);

    pickFile(input, '{"version":1,"templates":[{"name":"no headers"}]}');
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe('No valid PM CSV mapping templates found in that JSON file.'),
    );
    expect(props.onImportTemplates).toHaveBeenCalledTimes(2);
  });

  it('masks the name and member cells of the preview through the redactor', async () => {
    const pending = makePendingCsvImport('claims.csv', rows, []);
    let answer: (values: string[]) => void = () => {};
    const redact = vi.fn((kind: 'name' | 'member', values: string[]) =>
      kind === 'member' ? values.map((_, i) => `MEM-${i + 1}`) : new Promise<string[]>((r) => (answer = r)),
    );
    setup({ pending, redactPreview: redact });
    const table = screen.getByRole('table');
    // Three rows only, and no name is ever shown while the redactor has not answered.
    expect(within(table).getAllByRole('row')).toHaveLength(4);
    expect(table.textContent).not.toMatch(/Doe|Roe|Poe|M100/);
    expect(table.textContent).not.toContain('Loe');
    await act(async () => answer(['Name-1', 'Name-2', 'Name-3']));
    expect(table.textContent).toContain('Name-2');
    expect(table.textContent).toContain('MEM-3');
    expect(table.textContent).toContain('99214');
    expect(redact).toHaveBeenCalledWith('name', ['Doe, Jane', 'Roe, Rick', 'Poe, Edgar']);
  });

  it('starts afresh for the next pending file', () => {
    const first = makePendingCsvImport('first.csv', rows, []);
    const second = makePendingCsvImport('second.csv', rows, []);
    const { rerender, props } = setup({ pending: first });
    fireEvent.change(screen.getByLabelText('PM system'), { target: { value: 'Generic' } });
    fireEvent.change(screen.getByLabelText('Template name'), { target: { value: 'half typed' } });
    rerender(<CsvMappingDialog {...props} pending={second} />);
    expect((screen.getByLabelText('PM system') as HTMLSelectElement).value).toBe('Auto-detect');
    expect((screen.getByLabelText('Template name') as HTMLInputElement).value).toBe('');
    expect(screen.getByText(/second\.csv/)).toBeTruthy();
  });
});
