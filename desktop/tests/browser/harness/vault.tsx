// A test page for the browser tests of the vault, the settings view and the
// column-mapping dialog: it holds the state the workbench would and shows
// what a restore brought back. Saved files are kept on `window.savedFiles`.
import '../../../styles.css';

import { useMemo, useState } from 'react';
import { createRoot } from 'react-dom/client';

import { installBridge } from '../../../bridge';
import { loadCore, makePendingCsvImport, newWorkspace, normalizePersistedState, parseCsv } from '../../../core';
import type { CsvTemplate, DetectionSettings, PendingCsvImport, PersistedState, Workspace } from '../../../core';
import { RestoreDialog } from '../../../storage/RestoreDialog';
import { hasVault } from '../../../storage/vault';
import { mergeTemplatesById } from '../../../storage/templates';
import { SettingsView } from '../../../views/SettingsView';
import { CsvMappingDialog, type PreviewRedactor } from '../../../workbench/CsvMappingDialog';
import { Button } from '../../../workbench/kit';

declare global {
  interface Window {
    savedFiles: { name: string; text: string; mime: string }[];
  }
}

window.savedFiles = [];
installBridge({
  saveFile: (name, bytes, mime) => {
    window.savedFiles.push({ name, text: new TextDecoder().decode(bytes), mime });
    return Promise.resolve();
  },
});

const claimsCsv = [
  'Claim Number,Patient Name,Member ID,Date of Service,CPT Code,,Charge Amount',
  'C-1001,"Doe, Jane",MBR100,2026-01-02,99213,x,120.00',
  'C-1002,"Roe, Rick",MBR200,2026-01-03,99214,x,180.00',
  'C-1003,"Poe, Edgar",MBR300,2026-01-04,99215,x,240.00',
  'C-1004,"Loe, Lou",MBR400,2026-01-05,99212,x,60.00',
].join('\n');

// Stands in for the engine's one redactor: stable numbered tokens per kind.
function makeRedactor(): PreviewRedactor {
  const seen = new Map<string, string>();
  return (kind, values) =>
    values.map((value) => {
      const key = `${kind}|${value}`;
      if (!seen.has(key)) seen.set(key, `${kind === 'name' ? 'Name' : 'MEM'}-${seen.size + 1}`);
      return seen.get(key)!;
    });
}

function Harness({ initialVault }: { initialVault: boolean }) {
  const [workspaces, setWorkspaces] = useState<Workspace[]>(() => [newWorkspace('default', 'Default Workspace')]);
  const [activeId, setActiveId] = useState('default');
  const [templates, setTemplates] = useState<CsvTemplate[]>([]);
  const [pending, setPending] = useState<PendingCsvImport[]>([]);
  const [confirmed, setConfirmed] = useState<string[]>([]);
  const [restoreOpen, setRestoreOpen] = useState(false);
  const [vaultExists, setVaultExists] = useState(initialVault);
  const [mask, setMask] = useState(false);
  // Leaving the settings tab unmounts the view, as the workbench does.
  const [settingsShown, setSettingsShown] = useState(true);
  const redactor = useMemo(() => (mask ? makeRedactor() : null), [mask]);

  const active = workspaces.find((w) => w.id === activeId) ?? workspaces[0]!;
  const persisted: PersistedState = { v: 2, activeWorkspaceId: activeId, workspaces, csvTemplates: templates };
  const restore = (state: PersistedState) => {
    const normal = normalizePersistedState(state);
    setWorkspaces(normal.workspaces);
    setActiveId(normal.activeWorkspaceId);
    setTemplates(normal.csvTemplates);
  };
  const update = (change: (w: Workspace) => Workspace) =>
    setWorkspaces((list) => list.map((w) => (w.id === active.id ? change(w) : w)));
  const setSettings = (settings: DetectionSettings) => update((w) => ({ ...w, settings }));
  const notes = Object.values(active.items)
    .map((s) => s.note)
    .filter(Boolean);

  return (
    <div className="mx-auto flex max-w-[80rem] flex-col gap-5 p-6">
      <div className="flex flex-wrap items-center gap-2" data-testid="harness-bar">
        <Button size="sm" variant="secondary" onClick={() => setRestoreOpen(true)}>
          Open restore dialog
        </Button>
        <Button
          size="sm"
          variant="secondary"
          onClick={() =>
            update((w) => ({
              ...w,
              items: {
                ...w.items,
                [`denial|ACME|C-${notes.length + 1}|99213|2026-01-02`]: {
                  status: 'appealed',
                  note: `note ${notes.length + 1}`,
                  updatedAt: new Date().toISOString(),
                },
              },
            }))
          }
        >
          Add note
        </Button>
        <Button
          size="sm"
          variant="secondary"
          onClick={() =>
            update((w) => {
              // A day of queue work: many decisions make a record of a few hundred kilobytes.
              const items = { ...w.items };
              const at = new Date().toISOString();
              for (let n = 0; n < 2000; n++)
                items[`underpaid|ACME|B-${n}|99214|2026-02-01`] = { status: 'confirmed', updatedAt: at };
              return { ...w, items };
            })
          }
        >
          Add 2,000 decisions
        </Button>
        <Button
          size="sm"
          variant="secondary"
          onClick={() =>
            setPending((list) => [...list, makePendingCsvImport('claims.csv', parseCsv(claimsCsv), templates)])
          }
        >
          Load claims CSV
        </Button>
        <Button size="sm" variant="secondary" onClick={() => setSettingsShown((shown) => !shown)}>
          {settingsShown ? 'Hide settings' : 'Show settings'}
        </Button>
        <label className="flex items-center gap-1 text-sm">
          <input type="checkbox" checked={mask} onChange={(e) => setMask(e.target.checked)} /> Mask PHI
        </label>
        <output data-testid="harness-state" className="text-xs text-muted">
          {`workspaces=${workspaces.length}; items=${Object.keys(active.items).length}; ghostDays=${active.settings.ghostDays}; notes=${notes.join('|')}; templates=${templates.length}; confirmed=${confirmed.join('|')}`}
        </output>
      </div>
      {settingsShown && (
        <SettingsView
          settings={active.settings}
          setSettings={setSettings}
          persisted={persisted}
          restore={restore}
          csvTemplates={templates}
          setCsvTemplates={(next) => setTemplates((list) => (typeof next === 'function' ? next(list) : next))}
          onVaultExistsChange={setVaultExists}
        />
      )}
      <RestoreDialog
        open={restoreOpen}
        onClose={() => setRestoreOpen(false)}
        hasLocalVault={vaultExists}
        onRestore={restore}
        current={persisted}
        onImportTemplates={(list) => setTemplates((saved) => mergeTemplatesById(saved, list))}
      />
      {pending[0] && (
        <CsvMappingDialog
          pending={pending[0]}
          savedTemplates={templates}
          onSaveTemplate={(t) => setTemplates((list) => [...list.filter((x) => x.id !== t.id), t])}
          onDeleteTemplate={(id) => setTemplates((list) => list.filter((x) => x.id !== id))}
          onImportTemplates={(list) => setTemplates((saved) => mergeTemplatesById(saved, list))}
          onCancel={() => setPending((list) => list.slice(1))}
          onConfirm={(mapping) => {
            setConfirmed((list) => [...list, Object.keys(mapping).sort().join(',')]);
            setPending((list) => list.slice(1));
          }}
          redactPreview={redactor}
        />
      )}
    </div>
  );
}

void Promise.all([loadCore(), hasVault()]).then(([, exists]) => {
  createRoot(document.getElementById('root')!).render(<Harness initialVault={exists} />);
});
