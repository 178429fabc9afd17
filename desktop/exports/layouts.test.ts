// The layouts dialog's edits over the core's layout records: the limits,
// the names and ids of new layouts, column moves at the ends, and copies
// that never share columns with their source or another workspace.
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core/load';
import { makeLayout, newWorkspace } from '../core/workspace';
import type { ExportLayout } from '../core/types';
import {
  addLayout,
  changeColumn,
  deleteLayout,
  duplicateLayout,
  footerText,
  maxLayouts,
  moveColumn,
  newLayoutId,
  renameLayout,
  shownLayout,
} from './layouts';

beforeAll(async () => {
  await loadCore();
});

const presets = () => newWorkspace('w', 'W').exportLayouts;
const many = (n: number): ExportLayout[] =>
  Array.from({ length: n }, (_, i) => makeLayout(`l${i}`, `Layout ${i}`, 'claims'));

describe('layout limits', () => {
  it.each([
    ['add', (list: ExportLayout[]) => addLayout(list, 'lines', 'custom-1')],
    ['duplicate', (list: ExportLayout[]) => duplicateLayout(list, 'l0', 'copy-1')],
  ])('%s does nothing once 25 layouts exist', (_name, edit) => {
    const full = many(maxLayouts);
    expect(edit(full)).toBe(full);
    expect(edit(many(maxLayouts - 1))).toHaveLength(maxLayouts);
  });

  it('never deletes the last layout, nor one that is not there', () => {
    const one = many(1);
    expect(deleteLayout(one, 'l0')).toBe(one);
    const two = many(2);
    expect(deleteLayout(two, 'gone')).toBe(two);
    expect(deleteLayout(two, 'l0').map((l) => l.id)).toEqual(['l1']);
  });
});

describe('new layouts', () => {
  it('names an added layout after its target and position, every column on', () => {
    const added = addLayout(presets(), 'queue', 'custom-7');
    const last = added.at(-1)!;
    expect(last).toMatchObject({ id: 'custom-7', name: 'Custom queue layout #4', target: 'queue' });
    expect(last.columns).toHaveLength(15);
    expect(last.columns.every((c) => c.enabled)).toBe(true);
    expect(last.columns[10]).toEqual({ key: 'recoverable', header: 'Recoverable (est.)', enabled: true });
  });

  it('copies a layout with columns of its own', () => {
    const list = duplicateLayout(presets(), 'preset-pm-posting', 'copy-9');
    const [source, copy] = [list[1]!, list.at(-1)!];
    expect(copy).toMatchObject({ id: 'copy-9', name: 'PM Posting Compact (copy)', target: 'lines' });
    expect(copy.columns).toEqual(source.columns);
    const edited = changeColumn(list, 'copy-9', 'payer', { header: 'Carrier' });
    expect(edited[1]!.columns.find((c) => c.key === 'payer')!.header).toBe('Payer');
    expect(edited.at(-1)!.columns.find((c) => c.key === 'payer')!.header).toBe('Carrier');
  });

  it('keeps ids unique within one millisecond', () => {
    let list = presets();
    const ids: string[] = [];
    for (let i = 0; i < 3; i++) {
      const id = newLayoutId('custom', 1767225600000, list);
      ids.push(id);
      list = addLayout(list, 'lines', id);
    }
    expect(ids).toEqual(['custom-1767225600000', 'custom-1767225600000-2', 'custom-1767225600000-3']);
  });
});

describe('editing', () => {
  it('moves a column one place, and nothing past either end', () => {
    const list = presets();
    const keys = (l: ExportLayout[]) => l[2]!.columns.map((c) => c.key).slice(0, 3);
    expect(keys(moveColumn(list, 'preset-recovery-queue', 1, -1))).toEqual(['type', 'rank', 'payer']);
    expect(keys(moveColumn(list, 'preset-recovery-queue', 0, 1))).toEqual(['type', 'rank', 'payer']);
    expect(moveColumn(list, 'preset-recovery-queue', 0, -1)).toBe(list);
    expect(moveColumn(list, 'preset-recovery-queue', 14, 1)).toBe(list);
  });

  it('changes only the named layout and column', () => {
    const list = presets();
    const renamed = renameLayout(list, 'preset-full-lines', '  Q1: PT/OT  ');
    expect(renamed[0]!.name).toBe('  Q1: PT/OT  ');
    expect(renamed[1]).toBe(list[1]);
    const off = changeColumn(list, 'preset-full-lines', 'file', { enabled: false });
    expect(off[0]!.columns[0]).toEqual({ key: 'file', header: 'File', enabled: false });
    expect(off[0]!.columns[1]).toBe(list[0]!.columns[1]);
  });

  it('leaves the same preset of another workspace unchanged', () => {
    const a = newWorkspace('a', 'A');
    const b = newWorkspace('b', 'B');
    const edited = changeColumn(a.exportLayouts, 'preset-pm-posting', 'trace', { header: 'EFT' });
    expect(edited[1]!.columns.find((c) => c.key === 'trace')!.header).toBe('EFT');
    expect(b.exportLayouts[1]!.columns.find((c) => c.key === 'trace')!.header).toBe('Trace (TRN02)');
  });
});

describe('what the dialog shows', () => {
  it('falls back to the first layout when the selected one is gone', () => {
    const list = presets();
    expect(shownLayout(list, 'preset-recovery-queue')?.id).toBe('preset-recovery-queue');
    expect(shownLayout(list, 'gone')?.id).toBe('preset-full-lines');
    expect(shownLayout([], null)).toBeNull();
  });

  it.each([
    [false, '13 of 27 columns enabled · Original identifiers'],
    [true, '13 of 27 columns enabled · PHI redacted'],
  ])('counts the enabled columns (masking %s)', (masked, text) => {
    expect(footerText(presets()[1]!, masked)).toBe(text);
  });
});
