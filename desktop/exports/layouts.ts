// The edits of the layouts dialog, each a function from the workspace's
// layout list to the next one. An edit that is not allowed (a 26th layout,
// deleting the last one, moving past an end) gives back the same list.
import { makeLayout } from '../core/workspace';
import type { ExportColumn, ExportLayout } from '../core/types';

export const maxLayouts = 25;

export type LayoutTarget = ExportLayout['target'];
export const layoutTargets: readonly LayoutTarget[] = ['lines', 'claims', 'queue'];

/** The layout the dialog shows: the selected one, else the first. */
export function shownLayout(layouts: readonly ExportLayout[], selectedId: string | null): ExportLayout | null {
  return layouts.find((layout) => layout.id === selectedId) ?? layouts[0] ?? null;
}

/**
 * "custom-" or "copy-" and the time in milliseconds; a second layout made in
 * the same millisecond gets "-2", "-3"… after it.
 */
export function newLayoutId(prefix: 'custom' | 'copy', nowMs: number, layouts: readonly ExportLayout[]): string {
  const taken = new Set(layouts.map((layout) => layout.id));
  const base = `${prefix}-${nowMs}`;
  let id = base;
  for (let n = 2; taken.has(id); n++) id = `${base}-${n}`;
  return id;
}

export function addLayout(layouts: ExportLayout[], target: LayoutTarget, id: string): ExportLayout[] {
  if (layouts.length >= maxLayouts) return layouts;
  return [...layouts, makeLayout(id, `Custom ${target} layout #${layouts.length + 1}`, target)];
}

export function duplicateLayout(layouts: ExportLayout[], sourceId: string, id: string): ExportLayout[] {
  const source = layouts.find((layout) => layout.id === sourceId);
  if (!source || layouts.length >= maxLayouts) return layouts;
  const copy: ExportLayout = {
    id,
    name: `${source.name} (copy)`,
    target: source.target,
    columns: source.columns.map((column) => ({ ...column })),
  };
  return [...layouts, copy];
}

export function deleteLayout(layouts: ExportLayout[], id: string): ExportLayout[] {
  if (layouts.length <= 1 || !layouts.some((layout) => layout.id === id)) return layouts;
  return layouts.filter((layout) => layout.id !== id);
}

function changeLayout(
  layouts: ExportLayout[],
  id: string,
  change: (layout: ExportLayout) => ExportLayout,
): ExportLayout[] {
  return layouts.map((layout) => (layout.id === id ? change(layout) : layout));
}

export function renameLayout(layouts: ExportLayout[], id: string, name: string): ExportLayout[] {
  return changeLayout(layouts, id, (layout) => ({ ...layout, name }));
}

/** Sets the header or the enabled switch of the column with `key`. */
export function changeColumn(
  layouts: ExportLayout[],
  id: string,
  key: string,
  change: Partial<Pick<ExportColumn, 'header' | 'enabled'>>,
): ExportLayout[] {
  return changeLayout(layouts, id, (layout) => ({
    ...layout,
    columns: layout.columns.map((column) => (column.key === key ? { ...column, ...change } : column)),
  }));
}

/** Swaps the column at `index` with the one above (-1) or below (+1). */
export function moveColumn(layouts: ExportLayout[], id: string, index: number, step: -1 | 1): ExportLayout[] {
  const layout = layouts.find((l) => l.id === id);
  const other = index + step;
  if (!layout || index < 0 || index >= layout.columns.length || other < 0 || other >= layout.columns.length)
    return layouts;
  return changeLayout(layouts, id, (l) => {
    const columns = [...l.columns];
    [columns[index], columns[other]] = [columns[other] as ExportColumn, columns[index] as ExportColumn];
    return { ...l, columns };
  });
}

export function usedText(count: number): string {
  return `Save up to ${maxLayouts} reusable CSV templates (${count}/${maxLayouts} used). Toggle, reorder, or rename columns for your PM or accounting import.`;
}

export function footerText(layout: ExportLayout, masked: boolean): string {
  const enabled = layout.columns.filter((column) => column.enabled).length;
  return `${enabled} of ${layout.columns.length} columns enabled · ${masked ? 'PHI redacted' : 'Original identifiers'}`;
}

export function exportButtonText(layout: ExportLayout): string {
  return `Export CSV with “${layout.name}”`;
}
