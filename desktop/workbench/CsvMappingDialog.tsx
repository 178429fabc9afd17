// The column mapper for a practice-management claims CSV: which column holds
// each claim field, saved mapping templates, and a preview of the first
// rows. It always shows one pending file; the next one starts afresh.
import { FileSpreadsheet } from 'lucide-react';
import { Dialog } from 'radix-ui';
import { useEffect, useMemo, useState } from 'react';

import {
  applyCsvTemplate,
  autoMapColumns,
  csvClaimFields,
  importCsvTemplates,
  makeCsvTemplate,
  pickCsvTemplate,
  pmSystems,
} from '../core';
import type { ColumnMapping, CsvFieldKey, CsvRow, CsvTemplate, PendingCsvImport } from '../core';
import { NO_TEMPLATES, saveTemplateFile } from '../storage/templates';
import { Badge, Button, formatCount, joinClasses } from './kit';
import { fieldClasses, TextInput } from './TextInput';
import { readFileText, useJsonFilePicker } from './JsonFilePicker';

/** The identifiers of the preview that are masked while masking is on. */
export type PreviewTokenKind = 'name' | 'member';

/**
 * Masks preview cells of one kind through the page's one redactor, keeping
 * their order. It may answer at once or later (the redactor may live in a
 * worker); until it answers those cells are shown hidden.
 */
export type PreviewRedactor = (kind: PreviewTokenKind, values: string[]) => string[] | Promise<string[]>;

export interface CsvMappingDialogProps {
  pending: PendingCsvImport;
  savedTemplates?: CsvTemplate[];
  matchedTemplateId?: string | null;
  onSaveTemplate: (template: CsvTemplate) => void;
  onDeleteTemplate?: (id: string) => void;
  onImportTemplates: (templates: CsvTemplate[]) => void;
  /** Skips the file. */
  onCancel: () => void;
  /** Accepts the file with this mapping. */
  onConfirm: (mapping: ColumnMapping) => void;
  /** Set while masking is on: name and member cells of the preview go through it. */
  redactPreview?: PreviewRedactor | null;
}

const fieldKinds: Partial<Record<CsvFieldKey, PreviewTokenKind>> = {
  patientName: 'name',
  patientLast: 'name',
  patientFirst: 'name',
  memberId: 'member',
};

const HIDDEN = '••••';

const selectClasses = joinClasses(fieldClasses, 'h-9 w-full pr-2 pl-2');

// A fresh id per pending file, so the dialog's state starts again for each.
const pendingKeys = new WeakMap<PendingCsvImport, number>();
let nextPendingKey = 1;
function pendingKey(pending: PendingCsvImport): number {
  let key = pendingKeys.get(pending);
  if (key === undefined) {
    key = nextPendingKey++;
    pendingKeys.set(pending, key);
  }
  return key;
}

export function CsvMappingDialog(props: CsvMappingDialogProps) {
  return (
    <Dialog.Root open onOpenChange={(open) => !open && props.onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          data-slot="csv-mapping-dialog"
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[min(780px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col overflow-y-auto rounded-xl border border-line bg-card text-fg shadow-xl focus:outline-none"
        >
          <MappingBody key={pendingKey(props.pending)} {...props} />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The columns of the preview masked as `kind`, by the current mapping. */
function maskedColumns(mapping: ColumnMapping): Map<number, PreviewTokenKind> {
  const columns = new Map<number, PreviewTokenKind>();
  for (const [field, kind] of Object.entries(fieldKinds) as [CsvFieldKey, PreviewTokenKind][]) {
    const column = mapping[field];
    if (column !== undefined) columns.set(column, kind);
  }
  return columns;
}

function usePreview(rows: CsvRow[], mapping: ColumnMapping, redact: PreviewRedactor | null | undefined): CsvRow[] {
  const raw = useMemo(() => rows.slice(1, 4), [rows]);
  const columns = useMemo(() => maskedColumns(mapping), [mapping]);
  const [masked, setMasked] = useState<{
    raw: CsvRow[];
    columns: Map<number, PreviewTokenKind>;
    rows: CsvRow[];
  } | null>(null);

  useEffect(() => {
    if (!redact || columns.size === 0) return undefined;
    let live = true;
    const kinds = [...new Set(columns.values())].map((kind) => {
      const at: [number, number][] = [];
      raw.forEach((row, r) => columns.forEach((k, c) => k === kind && at.push([r, c])));
      return { kind, at };
    });
    void Promise.all(
      kinds.map(({ kind, at }) =>
        redact(
          kind,
          at.map(([r, c]) => raw[r]?.[c] ?? ''),
        ),
      ),
    ).then((answers) => {
      if (!live) return;
      const rows = raw.map((row) => [...row]);
      kinds.forEach(({ at }, k) =>
        at.forEach(([r, c], i) => {
          const target = rows[r];
          if (target) target[c] = answers[k]?.[i] ?? HIDDEN;
        }),
      );
      setMasked({ raw, columns, rows });
    });
    return () => {
      live = false;
    };
  }, [raw, columns, redact]);

  if (!redact || columns.size === 0) return raw;
  // Until the redactor has answered for these very cells, they stay hidden.
  if (masked && masked.raw === raw && masked.columns === columns) return masked.rows;
  return raw.map((row) => row.map((cell, c) => (columns.has(c) ? HIDDEN : cell)));
}

function MappingBody({
  pending,
  savedTemplates = [],
  matchedTemplateId = null,
  onSaveTemplate,
  onDeleteTemplate,
  onImportTemplates,
  onCancel,
  onConfirm,
  redactPreview,
}: CsvMappingDialogProps) {
  const fields = csvClaimFields();
  const systems = pmSystems();
  const header = useMemo<CsvRow>(() => pending.rows[0] ?? [], [pending.rows]);
  const matchedId = matchedTemplateId ?? pending.matchedTemplateId ?? null;
  const matched = matchedId ? savedTemplates.find((t) => t.id === matchedId) : undefined;

  const [mapping, setMapping] = useState<ColumnMapping>(pending.mapping);
  const [system, setSystem] = useState(systems[0] ?? 'Auto-detect');
  const [selected, setSelected] = useState(matchedId ?? '');
  const [name, setName] = useState('');
  const [message, setMessage] = useState<string | null>(null);

  const missing = fields.filter((f) => f.required && mapping[f.key] === undefined);
  const preview = usePreview(pending.rows, mapping, redactPreview);
  const selectedTemplate = savedTemplates.find((t) => t.id === selected);

  const chooseSystem = (next: string) => {
    setSystem(next);
    setSelected('');
    setMapping(autoMapColumns(header, next));
  };

  const chooseTemplate = (id: string) => {
    setSelected(id);
    const template = savedTemplates.find((t) => t.id === id);
    if (!template) return;
    setMapping(applyCsvTemplate(header, template));
    setSystem(template.pmSystem || 'Auto-detect');
    setMessage(`Applied template “${template.name}”.`);
  };

  const chooseColumn = (field: CsvFieldKey, value: string) => {
    setSelected('');
    setMapping((current) => {
      const next = { ...current };
      if (value === '') delete next[field];
      else next[field] = Number(value);
      return next;
    });
  };

  const saveTemplate = () => {
    const trimmed = name.trim();
    if (!trimmed || missing.length > 0) return;
    const template = makeCsvTemplate(trimmed, system, header, mapping);
    onSaveTemplate(template);
    setSelected(template.id);
    setName('');
    setMessage(`Saved template “${trimmed}” (column headers only — zero PHI).`);
  };

  const picker = useJsonFilePicker((file) => {
    void readFileText(file).then(
      (text) => {
        const imported = importCsvTemplates(text);
        if (imported.length === 0) {
          setMessage(NO_TEMPLATES);
          return;
        }
        onImportTemplates(imported);
        const best = pickCsvTemplate(header, imported);
        if (best) {
          setMapping(applyCsvTemplate(header, best));
          setSelected(best.id);
          setMessage(`Imported ${formatCount(imported.length)} template(s) and applied “${best.name}”.`);
        } else {
          setMessage(`Imported ${formatCount(imported.length)} template(s).`);
        }
      },
      (error: unknown) => setMessage(error instanceof Error ? error.message : String(error)),
    );
  }, 'Template JSON file');

  const columnLabel = (text: string, index: number) => (text.trim() === '' ? `Column ${index + 1}` : text);

  return (
    <>
      <div className="border-b border-line px-6 pt-5 pb-4">
        <div className="flex flex-wrap items-center gap-2">
          <Dialog.Title className="flex items-center gap-2 text-lg font-semibold">
            <FileSpreadsheet className="size-5 text-brand" aria-hidden="true" />
            Map PM CSV columns
          </Dialog.Title>
          {matched && <Badge tone="ok">Auto-matched template: {matched.name}</Badge>}
        </div>
        <Dialog.Description className="mt-1 text-sm text-muted">
          <span className="font-medium text-fg">{pending.name}</span> · {Math.max(pending.rows.length - 1, 0)} rows.
          Each row is one service line; rows with the same claim number (or patient + DOS) are grouped into a claim.
        </Dialog.Description>
      </div>

      <div className="flex flex-col gap-5 px-6 py-5">
        <div className="flex flex-wrap items-end gap-x-4 gap-y-1">
          <label className="flex w-56 flex-col gap-1 text-sm font-medium">
            PM system
            <select className={selectClasses} value={system} onChange={(e) => chooseSystem(e.target.value)}>
              {systems.map((s) => (
                <option key={s} value={s}>
                  {s}
                </option>
              ))}
            </select>
          </label>
          <p className="pb-2 text-xs text-muted">
            Columns are auto-detected for your PM; adjust anything that looks wrong.
          </p>
        </div>

        <section
          className="rounded-lg border border-line bg-subtle/60 p-4"
          aria-label="Custom PM CSV mapping templates"
        >
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h3 className="text-sm font-semibold">Custom PM CSV mapping templates</h3>
            <div className="flex gap-2">
              <Button variant="secondary" size="sm" onClick={picker.open}>
                Import JSON
              </Button>
              <Button
                variant="secondary"
                size="sm"
                disabled={savedTemplates.length === 0}
                onClick={() => saveTemplateFile(savedTemplates)}
              >
                Export JSON
              </Button>
              {picker.input}
            </div>
          </div>
          {savedTemplates.length > 0 && (
            <div className="mt-3 flex gap-2">
              <select
                aria-label="Saved CSV template"
                className={selectClasses}
                value={selected}
                onChange={(e) => chooseTemplate(e.target.value)}
              >
                <option value="">— Apply a saved template ({formatCount(savedTemplates.length)}) —</option>
                {savedTemplates.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name} ({t.pmSystem})
                  </option>
                ))}
              </select>
              {selectedTemplate && onDeleteTemplate && (
                <Button
                  variant="ghost"
                  size="sm"
                  className="h-9"
                  onClick={() => {
                    onDeleteTemplate(selectedTemplate.id);
                    setSelected('');
                    setMessage('Template deleted.');
                  }}
                >
                  Delete
                </Button>
              )}
            </div>
          )}
          <div className="mt-3 flex gap-2">
            <TextInput
              label="Template name"
              placeholder="Save current mapping as (e.g. Clinic A — Kareo)"
              value={name}
              onChange={(e) => setName(e.target.value)}
              className="h-9 min-w-0 flex-1"
            />
            <Button
              variant="secondary"
              size="sm"
              className="h-9"
              disabled={missing.length > 0 || !name.trim()}
              onClick={saveTemplate}
            >
              Save template
            </Button>
          </div>
          {message && (
            <p role="status" className="mt-2 text-xs text-ok">
              {message}
            </p>
          )}
        </section>

        <div className="grid gap-x-4 gap-y-3 sm:grid-cols-2 md:grid-cols-3">
          {fields.map((field) => (
            <label key={field.key} className="flex flex-col gap-1 text-xs font-medium text-muted">
              <span>
                {field.label}
                {field.required && <span className="text-bad"> *</span>}
              </span>
              <select
                className={selectClasses}
                value={mapping[field.key] === undefined ? '' : String(mapping[field.key])}
                onChange={(e) => chooseColumn(field.key, e.target.value)}
              >
                <option value="">— not in file —</option>
                {header.map((text, index) => (
                  <option key={index} value={String(index)}>
                    {columnLabel(text, index)}
                  </option>
                ))}
              </select>
            </label>
          ))}
        </div>

        <div className="overflow-x-auto rounded-lg border border-line">
          <table className="w-full text-left text-xs" data-slot="csv-preview">
            <thead className="bg-subtle text-muted">
              <tr>
                {header.map((text, index) => (
                  <th key={index} scope="col" className="px-3 py-2 font-medium whitespace-nowrap">
                    {text}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody className="divide-y divide-line">
              {preview.map((row, r) => (
                <tr key={r}>
                  {header.map((_, c) => (
                    <td key={c} className="px-3 py-2 whitespace-nowrap tabular-nums">
                      {row[c] ?? ''}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </div>

      <div className="sticky bottom-0 mt-auto flex items-center justify-end gap-2 border-t border-line bg-card px-6 py-4">
        <Button variant="ghost" onClick={onCancel}>
          Skip file
        </Button>
        <Button disabled={missing.length > 0} onClick={() => onConfirm(mapping)}>
          {missing.length > 0 ? `Map ${missing.map((f) => f.label).join(', ')}` : 'Use these columns'}
        </Button>
      </div>
    </>
  );
}
