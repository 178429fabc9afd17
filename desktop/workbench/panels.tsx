// Where the views plug into the workbench. A view's tab is one entry of
// `tabPanels`; a dialog's is one entry of `dialogSlots`. Add the import and
// the line; the workbench does the rest. A tab without an entry shows an
// empty panel, a dialog without one is never offered.
import type { ReactNode } from 'react';

import type { ExportRequest } from '../engine';
import type { ExportKind } from './derive';
import { lazyView } from './lazyView';
import type { TabValue } from './shell/tabList';
import type { DialogView, WorkbenchView } from './viewRecord';
import { hasVault } from '../storage/vault';
import { csvMappingSlot, restoreSlot, settingsPanel } from './vaultSlots';

// The landing page shows none of these: each loads with its first use.
const CodeLibraryView = lazyView(() => import('../codes/CodeLibraryView').then((m) => m.CodeLibraryView));
const ClaimDrawer = lazyView(() => import('../views/ClaimDrawer').then((m) => m.ClaimDrawer));
const ClaimsView = lazyView(() => import('../views/ClaimsView').then((m) => m.ClaimsView));
const DashboardView = lazyView(() => import('../views/DashboardView').then((m) => m.DashboardView));
const RecoveryQueueView = lazyView(() => import('../views/RecoveryQueueView').then((m) => m.RecoveryQueueView));
const ClaimExtractButton = lazyView(() => import('../views/documents').then((m) => m.ClaimExtractButton));
const ItemDocuments = lazyView(() => import('../views/documents').then((m) => m.ItemDocuments));
const FeeSchedulesView = lazyView(() => import('../views/FeeSchedulesView').then((m) => m.FeeSchedulesView));
const TrendsView = lazyView(() => import('../views/TrendsView').then((m) => m.TrendsView));
const LayoutsDialog = lazyView(() => import('../exports/LayoutsDialog').then((m) => m.LayoutsDialog));
const PaymentsView = lazyView(() => import('../bank/PaymentsView').then((m) => m.PaymentsView));

export type { DialogView, WorkbenchView } from './viewRecord';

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
        stats={wb.itemStats}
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
