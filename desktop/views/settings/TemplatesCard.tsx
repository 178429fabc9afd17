// The saved column templates for practice-management CSV exports: import
// (merged by id), export and delete.
import { useState } from 'react';

import { importCsvTemplates } from '../../core';
import type { CsvTemplate } from '../../core';
import { mergeTemplatesById, NO_TEMPLATES, saveTemplateFile } from '../../storage/templates';
import { Badge, Button, Card, formatCount } from '../../workbench/kit';
import { readFileText, useJsonFilePicker } from '../../workbench/JsonFilePicker';

export type TemplatesUpdate = CsvTemplate[] | ((templates: CsvTemplate[]) => CsvTemplate[]);

export interface TemplatesCardProps {
  csvTemplates: CsvTemplate[];
  /** Without it the card offers no import and no delete. */
  setCsvTemplates?: (update: TemplatesUpdate) => void;
  className?: string;
}

interface Message {
  ok: boolean;
  text: string;
}

export function TemplatesCard({ csvTemplates, setCsvTemplates, className }: TemplatesCardProps) {
  const [message, setMessage] = useState<Message | null>(null);

  const picker = useJsonFilePicker((file) => {
    void readFileText(file).then(
      (text) => {
        const imported = importCsvTemplates(text);
        if (imported.length === 0) {
          setMessage({ ok: false, text: NO_TEMPLATES });
          return;
        }
        setCsvTemplates?.((saved) => mergeTemplatesById(saved, imported));
        setMessage({ ok: true, text: `Imported ${formatCount(imported.length)} custom PM CSV template(s).` });
      },
      (error: unknown) => setMessage({ ok: false, text: error instanceof Error ? error.message : String(error) }),
    );
  }, 'Template JSON file');

  return (
    <Card className={`p-5 ${className ?? ''}`} data-slot="templates-card">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <h2 className="text-base font-semibold">
          Custom PM CSV mapping templates ({formatCount(csvTemplates.length)})
        </h2>
        {setCsvTemplates && (
          <div className="flex gap-2">
            <Button variant="secondary" size="sm" onClick={picker.open}>
              Import template JSON
            </Button>
            <Button
              variant="secondary"
              size="sm"
              disabled={csvTemplates.length === 0}
              onClick={() => saveTemplateFile(csvTemplates)}
            >
              Export JSON
            </Button>
            {picker.input}
          </div>
        )}
      </div>
      <p className="mt-2 text-sm leading-relaxed text-muted">
        Saved templates auto-map columns when you drop PM claim exports (SimplePractice, Tebra / Kareo, Office Ally,
        TherapyNotes, or custom exports). Templates contain column headers only — zero PHI.
      </p>
      {csvTemplates.length === 0 ? (
        <p className="mt-4 rounded-lg border border-dashed border-line px-4 py-6 text-center text-sm text-muted">
          No saved templates yet. Drop a PM CSV file and click “Save template” in the column mapper, or import a custom
          template JSON file above.
        </p>
      ) : (
        <ul className="mt-4 divide-y divide-line rounded-lg border border-line">
          {csvTemplates.map((template) => (
            <li
              key={template.id}
              className="flex items-center justify-between gap-3 px-4 py-2.5"
              data-slot="template-row"
            >
              <div className="min-w-0 text-sm">
                <span className="font-medium">{template.name}</span> <Badge>{template.pmSystem}</Badge>{' '}
                <span className="text-xs text-muted">{Object.keys(template.headersByField).length} mapped columns</span>
              </div>
              {setCsvTemplates && (
                <Button
                  variant="ghost"
                  size="sm"
                  onClick={() => {
                    setCsvTemplates((saved) => saved.filter((t) => t.id !== template.id));
                    setMessage({ ok: true, text: `Deleted template “${template.name}”.` });
                  }}
                >
                  Delete
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      {message && (
        <p role="status" className={`mt-3 text-xs ${message.ok ? 'text-ok' : 'text-bad'}`}>
          {message.text}
        </p>
      )}
    </Card>
  );
}
