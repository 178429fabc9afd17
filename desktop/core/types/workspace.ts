// Workspaces and their stored form, as the core's workspace model reads
// and writes them.
import type { Cents } from './readers';
import type { CsvTemplate } from './parse';
import type { CustomPayerRule, FeeRate, MpfsSettings, WorkItemState } from './engine';

export interface DetectionSettings {
  ghostDays: number;
  minSamples: number;
  lookbackDays: number;
  rules: CustomPayerRule[];
}

export interface ExportColumn {
  key: string;
  header: string;
  enabled: boolean;
}

export interface ExportLayout {
  id: string;
  name: string;
  target: 'lines' | 'claims' | 'queue';
  columns: ExportColumn[];
}

export interface MonthlySnapshot {
  month: string;
  savedAt: string;
  claims: number;
  deniedLines: number;
  totalLines: number;
  depositsCents: Cents;
  plbCents: Cents;
  recoverableCents: Cents;
  recoveredCents: Cents;
  avgDaysToPay: number | null;
}

export interface Workspace {
  id: string;
  name: string;
  tin: string;
  items: Record<string, WorkItemState>;
  settings: DetectionSettings;
  feeSchedule: FeeRate[];
  mpfs: MpfsSettings;
  exportLayouts: ExportLayout[];
  snapshots: MonthlySnapshot[];
}

/** The stored form of all workspaces, as the vault and bundles keep it. */
export interface PersistedState {
  v: 2;
  activeWorkspaceId: string;
  workspaces: Workspace[];
  csvTemplates: CsvTemplate[];
}

/** What normalizing a stored state gives back. */
export interface NormalizedState {
  workspaces: Workspace[];
  activeWorkspaceId: string;
  csvTemplates: CsvTemplate[];
}
