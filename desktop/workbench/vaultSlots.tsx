// How the settings tab, the restore dialog and the column mapper plug into
// the workbench.
import type { CsvTemplate } from '../core/types';
import type { Engine } from '../engine';
import type { TemplatesUpdate } from '../views/settings/TemplatesCard';
import type { PreviewRedactor } from './CsvMappingDialog';
import { lazyView } from './lazyView';
import type { DialogView, WorkbenchView } from './viewRecord';

const RestoreDialog = lazyView(() => import('../storage/RestoreDialog').then((m) => m.RestoreDialog));
const SettingsView = lazyView(() => import('../views/SettingsView').then((m) => m.SettingsView));
const CsvMappingDialog = lazyView(() => import('./CsvMappingDialog').then((m) => m.CsvMappingDialog));

export function settingsPanel(wb: WorkbenchView) {
  const setCsvTemplates = (update: TemplatesUpdate) =>
    wb.setCsvTemplates(typeof update === 'function' ? update(wb.csvTemplates) : update);
  return (
    <SettingsView
      settings={wb.activeWorkspace.settings}
      setSettings={wb.setActiveSettings}
      persisted={wb.persistedState}
      restore={wb.restoreState}
      csvTemplates={wb.csvTemplates}
      setCsvTemplates={setCsvTemplates}
      onVaultExistsChange={wb.setVaultExists}
    />
  );
}

export function restoreSlot(d: DialogView) {
  return (
    <RestoreDialog
      open
      onClose={d.closeRestore}
      hasLocalVault={d.vaultExists}
      onRestore={d.restoreState}
      current={d.persistedState}
      onImportTemplates={(templates: CsvTemplate[]) => d.importTemplates(templates)}
    />
  );
}

// One preview redactor per engine and Redactor, so the dialog asks again
// only when the engine's Redactor is replaced.
const redactors = new WeakMap<Engine, { version: number; redact: PreviewRedactor }>();
function previewRedactor(engine: Engine, version: number): PreviewRedactor {
  const known = redactors.get(engine);
  if (known?.version === version) return known.redact;
  const redact: PreviewRedactor = (kind, values) =>
    engine.call('tokens', { kind, values }).then((answer) => answer.tokens);
  redactors.set(engine, { version, redact });
  return redact;
}

export function csvMappingSlot(d: DialogView) {
  if (!d.pendingCsv) return null;
  return (
    <CsvMappingDialog
      pending={d.pendingCsv}
      savedTemplates={d.csvTemplates}
      onSaveTemplate={d.saveTemplate}
      onDeleteTemplate={d.deleteTemplate}
      onImportTemplates={d.importTemplates}
      onCancel={d.cancelCsv}
      onConfirm={d.confirmCsv}
      redactPreview={d.maskPhi ? previewRedactor(d.engine, d.redactorVersion) : null}
    />
  );
}
