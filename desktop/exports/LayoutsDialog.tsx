// The custom CSV layouts of the active workspace: pick one, add, duplicate
// or delete layouts, choose, rename and order the columns, and export the
// layout's CSV. Every edit goes straight into the workspace; the dialog
// itself keeps only which layout is selected.
import { ArrowDown, ArrowUp, Columns3, Copy, Download, Trash2, X } from 'lucide-react';
import { Dialog } from 'radix-ui';
import { useState } from 'react';

import type { ExportLayout } from '../core/types';
import { type AnalysisId, useEngine } from '../engine';
import { Badge, Button, joinClasses } from '../workbench/kit';
import { fieldClasses, TextInput } from '../workbench/TextInput';
import {
  addLayout,
  changeColumn,
  deleteLayout,
  duplicateLayout,
  exportButtonText,
  footerText,
  layoutTargets,
  maxLayouts,
  moveColumn,
  newLayoutId,
  renameLayout,
  shownLayout,
  usedText,
  type LayoutTarget,
} from './layouts';
import { exportAndSave } from './saveExport';

export type LayoutsChange = (layouts: ExportLayout[]) => ExportLayout[];

export interface LayoutsDialogProps {
  open: boolean;
  onClose: () => void;
  /** The active workspace's layouts. */
  layouts: ExportLayout[];
  /** Replaces the active workspace's layouts by what `change` makes of them. */
  setLayouts: (change: LayoutsChange) => void;
  maskPhi: boolean;
  /** The current analysis; without one nothing can be exported. */
  analysisId: AnalysisId | null;
  /** The wall clock (new layout ids, the export's date). */
  now?: () => number;
}

const targetLabels: Record<LayoutTarget, string> = { lines: 'Lines', claims: 'Claims', queue: 'Queue' };

const iconButton =
  'inline-flex size-7 items-center justify-center rounded-md border border-line bg-card text-muted hover:bg-subtle hover:text-fg focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand disabled:pointer-events-none disabled:opacity-40';

export function LayoutsDialog({
  open,
  onClose,
  layouts,
  setLayouts,
  maskPhi,
  analysisId,
  now = Date.now,
}: LayoutsDialogProps) {
  const engine = useEngine();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const layout = shownLayout(layouts, selectedId);
  const full = layouts.length >= maxLayouts;

  const add = (target: LayoutTarget) => {
    if (full) return;
    const id = newLayoutId('custom', now(), layouts);
    setLayouts((list) => addLayout(list, target, id));
    setSelectedId(id);
  };
  const duplicate = () => {
    if (!layout || full) return;
    const id = newLayoutId('copy', now(), layouts);
    setLayouts((list) => duplicateLayout(list, layout.id, id));
    setSelectedId(id);
  };
  const remove = () => {
    if (!layout || layouts.length <= 1) return;
    setLayouts((list) => deleteLayout(list, layout.id));
    setSelectedId(null);
  };
  const exportCsv = () => {
    if (!layout || analysisId === null || busy) return;
    setFailure(null);
    setBusy(true);
    const request = { kind: 'layoutCsv', analysisId, now: new Date(now()).toISOString(), layout } as const;
    void exportAndSave(engine, request).then((failed) => {
      setFailure(failed);
      setBusy(false);
    });
  };

  const enabled = layout?.columns.some((column) => column.enabled) ?? false;

  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (next) return;
        // A failure belongs to the attempt; the next opening starts without it.
        setFailure(null);
        onClose();
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          data-slot="layouts-dialog"
          className="fixed top-1/2 left-1/2 z-50 flex h-[min(760px,92vh)] w-[min(1120px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-line bg-card text-fg shadow-xl focus:outline-none"
        >
          <div className="flex items-start gap-4 border-b border-line px-6 pt-5 pb-4">
            <div className="min-w-0 flex-1">
              <Dialog.Title className="flex items-center gap-2 text-lg font-semibold">
                <Columns3 aria-hidden className="size-5 text-brand" />
                Custom Export Column Layouts
              </Dialog.Title>
              <Dialog.Description className="mt-1 text-sm text-muted">{usedText(layouts.length)}</Dialog.Description>
            </div>
            <Dialog.Close
              aria-label="Close"
              className="inline-flex size-8 shrink-0 items-center justify-center rounded-lg border border-line bg-card text-muted hover:bg-subtle hover:text-fg focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
            >
              <X aria-hidden className="size-4" />
            </Dialog.Close>
          </div>

          <div className="grid min-h-0 flex-1 gap-5 px-6 py-5 md:grid-cols-3">
            <section aria-labelledby="layouts-saved" className="flex min-h-0 flex-col gap-3">
              <h3 id="layouts-saved" className="text-xs font-semibold tracking-wide text-muted uppercase">
                Saved templates
              </h3>
              <ul
                data-slot="layout-list"
                className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto rounded-lg border border-line bg-subtle/50 p-1.5"
              >
                {layouts.map((item) => {
                  const selected = item.id === layout?.id;
                  return (
                    <li key={item.id}>
                      <button
                        type="button"
                        data-slot="layout-item"
                        aria-current={selected ? 'true' : undefined}
                        onClick={() => setSelectedId(item.id)}
                        className={joinClasses(
                          'flex w-full items-center gap-2 rounded-md border px-2.5 py-2 text-left text-sm focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand',
                          selected
                            ? 'border-brand/40 bg-brand-soft font-medium text-fg'
                            : 'border-transparent text-fg hover:bg-card',
                        )}
                      >
                        <span className="min-w-0 flex-1 truncate" title={item.name}>
                          {item.name === '' ? <span className="text-muted italic">Untitled</span> : item.name}
                        </span>
                        <Badge tone={selected ? 'brand' : 'neutral'}>{item.target}</Badge>
                      </button>
                    </li>
                  );
                })}
              </ul>
              <div className="flex flex-wrap gap-2">
                {layoutTargets.map((target) => (
                  <Button key={target} variant="secondary" size="sm" disabled={full} onClick={() => add(target)}>
                    + {targetLabels[target]}
                  </Button>
                ))}
              </div>
            </section>

            {layout && (
              <section aria-label="Selected template" className="flex min-h-0 flex-col gap-3 md:col-span-2">
                <div className="flex flex-wrap items-center gap-2">
                  <TextInput
                    label="Template name"
                    value={layout.name}
                    onChange={(event) => {
                      const name = event.target.value;
                      setLayouts((list) => renameLayout(list, layout.id, name));
                    }}
                    className="h-9 min-w-48 flex-1"
                  />
                  <Button variant="secondary" size="sm" className="h-9" disabled={full} onClick={duplicate}>
                    <Copy aria-hidden className="size-4" />
                    Duplicate
                  </Button>
                  <Button variant="secondary" size="sm" className="h-9" disabled={layouts.length <= 1} onClick={remove}>
                    <Trash2 aria-hidden className="size-4" />
                    Delete
                  </Button>
                </div>
                <div className="min-h-0 flex-1 overflow-y-auto rounded-lg border border-line">
                  <table data-slot="layout-columns" className="w-full text-left text-sm">
                    <thead className="sticky top-0 z-10 bg-subtle text-xs text-muted">
                      <tr>
                        <th scope="col" className="w-14 px-3 py-2 font-medium">
                          Use
                        </th>
                        <th scope="col" className="px-3 py-2 font-medium">
                          Field
                        </th>
                        <th scope="col" className="px-3 py-2 font-medium">
                          Custom Header
                        </th>
                        <th scope="col" className="w-24 px-3 py-2 font-medium">
                          Order
                        </th>
                      </tr>
                    </thead>
                    <tbody className="divide-y divide-line">
                      {layout.columns.map((column, index) => (
                        <tr key={column.key} data-slot="layout-column" className={column.enabled ? '' : 'text-muted'}>
                          <td className="px-3 py-1.5">
                            <input
                              type="checkbox"
                              aria-label={`Use ${column.key}`}
                              checked={column.enabled}
                              onChange={(event) => {
                                const on = event.target.checked;
                                setLayouts((list) => changeColumn(list, layout.id, column.key, { enabled: on }));
                              }}
                              className="size-4 accent-[var(--brand)]"
                            />
                          </td>
                          <td className="px-3 py-1.5 font-mono text-xs whitespace-nowrap">{column.key}</td>
                          <td className="px-3 py-1.5">
                            <input
                              type="text"
                              aria-label={`Custom header for ${column.key}`}
                              value={column.header}
                              onChange={(event) => {
                                const header = event.target.value;
                                setLayouts((list) => changeColumn(list, layout.id, column.key, { header }));
                              }}
                              className={joinClasses(fieldClasses, 'h-8 w-full', !column.enabled && 'text-muted')}
                            />
                          </td>
                          <td className="px-3 py-1.5">
                            <div className="flex gap-1">
                              <button
                                type="button"
                                aria-label="Move up"
                                disabled={index === 0}
                                onClick={() => setLayouts((list) => moveColumn(list, layout.id, index, -1))}
                                className={iconButton}
                              >
                                <ArrowUp aria-hidden className="size-3.5" />
                              </button>
                              <button
                                type="button"
                                aria-label="Move down"
                                disabled={index === layout.columns.length - 1}
                                onClick={() => setLayouts((list) => moveColumn(list, layout.id, index, 1))}
                                className={iconButton}
                              >
                                <ArrowDown aria-hidden className="size-3.5" />
                              </button>
                            </div>
                          </td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                </div>
              </section>
            )}
          </div>

          <div className="flex flex-col gap-2 border-t border-line px-6 py-4">
            {failure !== null && (
              <p role="alert" data-slot="export-failure" className="text-sm text-bad">
                {failure}
              </p>
            )}
            <div className="flex flex-wrap items-center gap-x-4 gap-y-2">
              <p data-slot="layout-footer" className="text-sm text-muted">
                {layout ? footerText(layout, maskPhi) : ''}
              </p>
              {layout && (
                <Button
                  className="ml-auto max-w-full"
                  disabled={analysisId === null || !enabled || busy}
                  onClick={exportCsv}
                >
                  <Download aria-hidden className="size-4 shrink-0" />
                  <span className="truncate">{exportButtonText(layout)}</span>
                </Button>
              )}
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
