// The "Settings & vault" tab: detection settings with the appearance row
// and deadline rules, the encrypted vault with the workspace bundle, and
// the saved column templates. The vault's passphrase, its unlocked state,
// the auto-save switch and the messages live only while the tab is shown.
import type { CsvTemplate, DetectionSettings, PersistedState } from '../core';
import { DetectionCard } from './settings/DetectionCard';
import { TemplatesCard, type TemplatesUpdate } from './settings/TemplatesCard';
import { VaultCard } from './settings/VaultCard';

export interface SettingsViewProps {
  /** The active workspace's settings. */
  settings: DetectionSettings;
  setSettings: (settings: DetectionSettings) => void;
  /** The state to save, rebuilt by the workbench on every render. */
  persisted: PersistedState;
  /** Replaces the workbench's workspaces, active workspace and templates. */
  restore: (state: PersistedState) => void;
  csvTemplates?: CsvTemplate[];
  /** Without it the template card offers no import and no delete. */
  setCsvTemplates?: (update: TemplatesUpdate) => void;
  /** Told when the vault is created or wiped here, so the workbench's restore dialog knows. */
  onVaultExistsChange?: (exists: boolean) => void;
}

export function SettingsView({
  settings,
  setSettings,
  persisted,
  restore,
  csvTemplates = [],
  setCsvTemplates,
  onVaultExistsChange,
}: SettingsViewProps) {
  return (
    <div className="grid gap-5 lg:grid-cols-2" data-slot="settings-view">
      <DetectionCard settings={settings} setSettings={setSettings} />
      <VaultCard persisted={persisted} restore={restore} onVaultExistsChange={onVaultExistsChange} />
      <TemplatesCard className="lg:col-span-2" csvTemplates={csvTemplates} setCsvTemplates={setCsvTemplates} />
    </div>
  );
}
