// Where the views plug into the workbench. A view's tab is one entry of
// `tabPanels`; a dialog's is one entry of `dialogSlots`. Add the import and
// the line; the workbench does the rest. A tab without an entry shows an
// empty panel, a dialog without one is never offered.
import type { ReactNode } from 'react';

import { CodeLibraryView } from '../codes/CodeLibraryView';
import { ClaimDrawer } from '../views/ClaimDrawer';
import { ClaimsView } from '../views/ClaimsView';
import { DashboardView } from '../views/DashboardView';
import { RecoveryQueueView } from '../views/RecoveryQueueView';
import { ClaimExtractButton, ItemDocuments } from '../views/documents';
import { FeeSchedulesView } from '../views/FeeSchedulesView';
import { TrendsView } from '../views/TrendsView';

import type {
  CsvTemplate,
  ExportLayout,
  MonthlySnapshot,
  PendingCsvImport,
  PersistedState,
  Workspace,
} from '../core/types';
import { LayoutsDialog, type LayoutsChange } from '../exports/LayoutsDialog';
import type { AnalysisHead, Engine, ExportRequest, RemitSummary, ScopeSummary, SubmissionSummary } from '../engine';
import type { ExportKind } from './derive';
import type { BankDeposit, DepositTarget } from './deposits';
import type { TabValue } from './shell/tabList';
import { hasVault } from '../storage/vault';
import { csvMappingSlot, restoreSlot, settingsPanel } from './vaultSlots';
import { PaymentsView } from '../bank/PaymentsView';

/** Everything the workbench hands to its views and dialogs. */
export interface WorkbenchView {
  /** The page's engine (also given to the tree through `EngineProvider`). */
  engine: Engine;
  /** The current analysis; ask the engine with its `analysisId`. */
  analysis: AnalysisHead;
  /** The active workspace's scope of the analysed files. */
  scope: ScopeSummary;
  /** The loaded files in scope (summaries with their handles), in load order. */
  scopedRemits: RemitSummary[];
  scopedSubmissions: SubmissionSummary[];
  /** Masking; `redactorVersion` changes whenever the engine's Redactor is replaced (ask again for masked texts). */
  maskPhi: boolean;
  redactorVersion: number;
  /** Today as YYYY-MM-DD (UTC). */
  today: string;

  workspaces: Workspace[];
  activeWorkspace: Workspace;
  activeWorkspaceId: string;
  selectWorkspace: (id: string) => void;
  addWorkspace: (name: string, tin: string) => void;
  removeWorkspace: (id: string) => void;
  updateActiveWorkspace: (change: (ws: Workspace) => Workspace) => void;
  /** The active workspace's item states by `workItemKey`. */
  itemStates: Workspace['items'];
  setActiveItems: (items: Workspace['items'] | ((previous: Workspace['items']) => Workspace['items'])) => void;
  setActiveSettings: (settings: Workspace['settings']) => void;
  saveSnapshot: (snapshot: MonthlySnapshot) => void;
  deposits: BankDeposit[];
  setActiveDeposits: (deposits: BankDeposit[] | ((previous: BankDeposit[]) => BankDeposit[])) => void;
  /** Adds a statement's deposits to the workspace it was chosen in; false when that one was removed. */
  addDeposits: (target: DepositTarget, deposits: BankDeposit[]) => boolean;

  persistedState: PersistedState;
  restoreState: (stored: unknown) => void;
  csvTemplates: CsvTemplate[];
  setCsvTemplates: (templates: CsvTemplate[]) => void;
  importTemplates: (templates: CsvTemplate[]) => void;
  /** The settings view created or wiped the vault. */
  setVaultExists: (exists: boolean) => void;

  setActiveTab: (tab: TabValue) => void;
  /** The queue's starting search text, and the dashboard's way to set it and open the queue. */
  queueQuery: string;
  onFilterQueue: (text: string) => void;
  openClaim: (claimId: string) => void;
  /**
   * Has the engine write an export and saves it under the workbench's name
   * for that kind; a failure shows in the workbench.
   */
  saveExport: (kind: ExportKind, request: ExportRequest) => void;
}

export const tabPanels: Partial<Record<TabValue, (wb: WorkbenchView) => ReactNode>> = {
  baselines: (wb) => (
    <FeeSchedulesView
      analysis={wb.analysis}
      feeSchedule={wb.activeWorkspace.feeSchedule}
      setFeeSchedule={(feeSchedule) => wb.updateActiveWorkspace((ws) => ({ ...ws, feeSchedule }))}
      mpfs={wb.activeWorkspace.mpfs}
      setMpfs={(mpfs) => wb.updateActiveWorkspace((ws) => ({ ...ws, mpfs }))}
    />
  ),
  trends: (wb) => (
    <TrendsView
      analysisId={wb.analysis.analysisId}
      items={wb.itemStates}
      snapshots={wb.activeWorkspace.snapshots}
      onSaveSnapshot={wb.saveSnapshot}
    />
  ),
  settings: settingsPanel,
  dashboard: (wb) => {
    const deadlines = exportSlots.deadlines;
    return (
      <DashboardView
        analysis={wb.analysis}
        items={wb.itemStates}
        workspaces={wb.workspaces}
        activeWorkspaceId={wb.activeWorkspaceId}
        onSelectWorkspace={wb.selectWorkspace}
        onAddWorkspace={wb.addWorkspace}
        onRemoveWorkspace={wb.removeWorkspace}
        onExportIcs={deadlines && (() => wb.saveExport('deadlines', deadlines(wb)))}
        onGo={wb.setActiveTab}
        onFilterQueue={wb.onFilterQueue}
      />
    );
  },
  queue: (wb) => (
    <RecoveryQueueView
      analysis={wb.analysis}
      items={wb.itemStates}
      setItems={wb.setActiveItems}
      onOpenClaim={wb.openClaim}
      itemActions={(row) => (
        <ItemDocuments
          row={row}
          analysisId={wb.analysis.analysisId}
          workspaceName={wb.activeWorkspace.name}
          tin={wb.activeWorkspace.tin}
        />
      )}
      initialQuery={wb.queueQuery}
      redactorVersion={wb.redactorVersion}
    />
  ),
  claims: (wb) => <ClaimsView analysis={wb.analysis} onOpenClaim={wb.openClaim} redactorVersion={wb.redactorVersion} />,
  codes: () => <CodeLibraryView />,
  payments: (wb) => (
    <PaymentsView
      analysisId={wb.analysis.analysisId}
      masked={wb.maskPhi}
      redactorVersion={wb.redactorVersion}
      deposits={wb.deposits}
      setDeposits={wb.setActiveDeposits}
      workspaceId={wb.activeWorkspaceId}
      workspaceName={wb.activeWorkspace.name}
      addDeposits={wb.addDeposits}
      promptPayCandidates={wb.analysis.promptPayCandidates}
      today={() => wb.today}
    />
  ),
};

/** What the dialogs get besides the view record. */
export interface DialogView {
  wb: WorkbenchView | null;
  engine: Engine;
  maskPhi: boolean;
  redactorVersion: number;
  /** The first CSV file waiting for its column mapping (the mapping dialog shows it). */
  pendingCsv: PendingCsvImport | null;
  csvTemplates: CsvTemplate[];
  confirmCsv: (mapping: PendingCsvImport['mapping']) => void;
  cancelCsv: () => void;
  saveTemplate: (template: CsvTemplate) => void;
  deleteTemplate: (id: string) => void;
  importTemplates: (templates: CsvTemplate[]) => void;
  vaultExists: boolean;
  restoreState: (stored: unknown) => void;
  /** The workspaces and templates as the vault would store them now. */
  persistedState: PersistedState;
  closeRestore: () => void;
  /** The layouts dialog: whether it is open, and the active workspace's layouts. */
  layoutsOpen: boolean;
  layouts: ExportLayout[];
  setLayouts: (change: LayoutsChange) => void;
  closeLayouts: () => void;
  /** The workbench's wall clock. */
  now: () => number;
  openClaimId: string | null;
  closeClaim: () => void;
}

export interface DialogSlots {
  /** Shown while a CSV file waits for its mapping. */
  csvMapping?: (d: DialogView) => ReactNode;
  /** Shown while the vault dialog is open; its presence gives the header its vault button. */
  restore?: (d: DialogView) => ReactNode;
  /**
   * The layouts dialog, always rendered (it keeps its selection while
   * closed); its presence gives the toolbar "Custom CSV Layouts".
   */
  layouts?: (d: DialogView) => ReactNode;
  /** Shown while a claim is open. */
  claimDrawer?: (d: DialogView) => ReactNode;
  /** Whether the vault exists in this profile (asked once at mount). */
  hasVault?: () => Promise<boolean>;
}

export const dialogSlots: DialogSlots = {
  csvMapping: csvMappingSlot,
  restore: restoreSlot,
  hasVault,
  layouts: (d) => (
    <LayoutsDialog
      open={d.layoutsOpen}
      onClose={d.closeLayouts}
      layouts={d.layouts}
      setLayouts={d.setLayouts}
      maskPhi={d.maskPhi}
      analysisId={d.wb?.analysis.analysisId ?? null}
      now={d.now}
    />
  ),
  claimDrawer: (d) => (
    <ClaimDrawer
      claimId={d.openClaimId}
      onClose={d.closeClaim}
      analysisId={d.wb?.analysis.analysisId ?? null}
      redactorVersion={d.redactorVersion}
      actions={(claim) => {
        const analysisId = d.wb?.analysis.analysisId;
        return analysisId === undefined ? null : <ClaimExtractButton claimId={claim.claimId} analysisId={analysisId} />;
      }}
    />
  ),
};

/**
 * Exports whose writers exist: each entry gives the toolbar its button and
 * builds the engine's request from the view record (the workbench names the
 * file and saves it).
 */
// What every export request of the current analysis carries.
const ofAnalysis = (wb: WorkbenchView) => ({ analysisId: wb.analysis.analysisId, now: new Date().toISOString() });

export const exportSlots: Partial<Record<Exclude<ExportKind, 'rawX12'>, (wb: WorkbenchView) => ExportRequest>> = {
  workbook: (wb) => ({ kind: 'workbook', ...ofAnalysis(wb) }),
  linesCsv: (wb) => ({ kind: 'linesCsv', ...ofAnalysis(wb) }),
  deadlines: (wb) => ({ kind: 'deadlines', ...ofAnalysis(wb), states: wb.itemStates }),
  monthlyReport: (wb) => ({
    kind: 'monthlyReport',
    ...ofAnalysis(wb),
    workspaceName: wb.activeWorkspace.name,
    tin: wb.activeWorkspace.tin,
    states: wb.itemStates,
  }),
};
