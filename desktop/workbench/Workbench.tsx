// The page's root: holds every piece of state and wires it to the hooks that
// act on it (taking files in, the analysis, the workspaces, the exports, the
// host's batches, dragging, the walkthrough), then shows the header, the
// landing page or the toolbar with the tabs, and the dialogs.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState, type SetStateAction } from 'react';

import { platform, type HostBridge } from '../bridge';
import { newWorkspace } from '../core/workspace';
import type { Workspace } from '../core/types';
import { createEngine, EngineProvider } from '../engine';
import type { Engine } from '../engine';
import { DemoBanner } from '../demo/DemoBanner';
import { WalkthroughCard } from '../demo/WalkthroughCard';
import { isolateCandidates, utcDate } from './derive';
import { LandingView } from './landing/LandingView';
import { lazyView, PanelPlaceholder, preloadViewsWhenIdle } from './lazyView';
import { VaultBanner } from './landing/VaultBanner';
import { dialogSlots, tabPanels, type DialogView, type WorkbenchView } from './panels';
import { DropOverlay } from './shell/DropOverlay';
import { ExportStatusLine } from './shell/ExportFailure';
import { Header, vaultButtonLabel } from './shell/Header';
import { IncomingNotice } from './shell/IncomingNotice';
import { IntakeProgress } from './shell/IntakeProgress';
import { NoMatchCard } from './shell/NoMatchCard';
import { ParseErrors } from './shell/ParseErrors';
import { ScopeNotice } from './shell/ScopeNotice';
import { summaryLine } from './shell/summaryLine';
import type { TabValue } from './shell/tabList';
import * as ops from './state';
import { analysisFileLimit, type WorkbenchState } from './state';
import { WatchFolderControl } from '../bridge/WatchFolderControl';
import { Card } from './kit/Card';
import { useAnalysis } from './useAnalysis';
import { useDragDrop } from './useDragDrop';
import { exportButtons, exportWorkbook, useExports } from './useExports';
import { useHostBatches } from './useHostBatches';
import { useDemoStart, useEngineFallback, useIntake } from './useIntake';
import { useTokens } from './useTokens';
import { useWalkthrough } from './useWalkthrough';
import { useVaultCheck, useWorkspaces } from './useWorkspaces';
import { useLatest, type Latest } from './wiring';

// The workbench's bar and tabs (and the menus they bring) are not on the
// landing page: their code is loaded in idle time after it is drawn.
const Toolbar = lazyView(() => import('./shell/Toolbar').then((m) => m.Toolbar));
const WorkbenchTabs = lazyView(() => import('./shell/WorkbenchTabs').then((m) => m.WorkbenchTabs));

export const pickerAccept = '.835,.837,.277,.999,.era,.edi,.x12,.txt,.zip,.csv,.dat,.ack,.rsp';

export interface WorkbenchProps {
  initialDemo: boolean;
  /** The page's engine (its worker, or the page's thread where no worker runs). */
  engine: Engine;
  /** An engine on the page's thread, for when the worker fails. */
  createPageEngine?: () => Engine;
  bridge?: HostBridge;
  /** The wall clock (workspace ids, export dates, today). */
  now?: () => number;
  /** The workspace the page starts with; made by `defaultWorkspace` when not given. */
  startWorkspace?: Workspace;
}

/** The workspace a page starts with. The core's first call on a thread is slow: its code and data are readied on first use. */
export function defaultWorkspace(): Workspace {
  return newWorkspace('default', 'Default Workspace', '');
}

function defaultPageEngine(): Engine {
  return createEngine({ worker: false });
}

export function Workbench({
  initialDemo,
  engine: givenEngine,
  createPageEngine = defaultPageEngine,
  bridge = platform,
  now = Date.now,
  startWorkspace,
}: WorkbenchProps) {
  const [state, setState] = useState<WorkbenchState>(() =>
    ops.initialWorkbenchState(startWorkspace ?? defaultWorkspace()),
  );
  const update = useCallback(
    (change: SetStateAction<WorkbenchState>) =>
      setState((s) => ops.settleQueueQuery(typeof change === 'function' ? change(s) : change)),
    [],
  );
  const { engine, takeOver } = useEngineFallback(givenEngine, createPageEngine);

  // ---- derived values, each from its own inputs -------------------------
  const active = useMemo(
    () => ops.activeWorkspace({ workspaces: state.workspaces, activeWorkspaceId: state.activeWorkspaceId }),
    [state.workspaces, state.activeWorkspaceId],
  );
  const analysedRemits = useMemo(() => state.remits.slice(0, analysisFileLimit), [state.remits]);
  const candidates = useMemo(
    () => isolateCandidates(analysedRemits, state.workspaces),
    [analysedRemits, state.workspaces],
  );
  const anythingLoaded = analysedRemits.length > 0 || state.submissions.length > 0;
  const { reply, analysing, analysisError, redactorVersion, itemStats, openItems, forgetAnalysis } = useAnalysis({
    engine,
    state,
    active,
    analysedRemits,
    anythingLoaded,
  });
  const scope = reply?.scope ?? null;
  const analysis = reply?.analysis ?? null;
  // The latest state and engine, for handlers that run after an await.
  const latest = useLatest<Latest>({ state, engine, analysisId: analysis?.analysisId ?? null });

  const persisted = ops.persistedState(state);

  // Workspace TINs and the isolate key, as payee tokens while masking.
  const tinValues = useMemo(
    () => [...state.workspaces.map((ws) => ws.tin), ...(candidates[0] ? [candidates[0].key] : [])],
    [state.workspaces, candidates],
  );
  const shownTin = useTokens(engine, 'payee', tinValues, state.maskPhi, redactorVersion);

  // ---- operations ---------------------------------------------------------
  const pickerRef = useRef<HTMLInputElement>(null);
  const openPicker = useCallback(() => pickerRef.current?.click(), []);
  const { ingestFiles, loadDemo, clearAll, confirmCsv, cancelCsv, progress } = useIntake({
    update,
    latest,
    takeOver,
    now,
    forgetAnalysis,
    parsing: state.parsing,
    analysing,
  });
  useDemoStart(initialDemo, bridge, loadDemo);
  // The views past the landing page load once it is drawn and the page is idle.
  useEffect(() => preloadViewsWhenIdle(), []);
  // The layouts dialog stays mounted once first opened, so it keeps its
  // selection while closed; before that it is not needed on the page.
  const [layoutsShown, setLayoutsShown] = useState(false);
  if (state.layoutsOpen && !layoutsShown) setLayoutsShown(true);

  const workspaceOps = useWorkspaces(update, latest, now);
  const { addWorkspace, selectWorkspace, updateActiveWorkspace, restoreState, importTemplates } = workspaceOps;
  const setActiveTab = useCallback((activeTab: TabValue) => update((s) => ({ ...s, activeTab })), [update]);
  const onFilterQueue = useCallback(
    (queueQuery: string) => update((s) => ({ ...s, queueQuery, activeTab: 'queue' })),
    [update],
  );
  const openClaim = useCallback((openClaimId: string) => update((s) => ({ ...s, openClaimId })), [update]);

  // The exports building, the line naming a long one, and the last failure
  // (shown until the next export starts or the user dismisses it).
  const exportRuns = useExports(latest, now);

  // ---- the host and the vault ----------------------------------------------
  useHostBatches(bridge, update, ingestFiles, state.incomingNotice);
  useVaultCheck(update);

  const dropTarget = useDragDrop(update, ingestFiles);

  // ---- what views and dialogs receive ---------------------------------------
  const today = utcDate(now());
  const scopedRemits = useMemo(() => {
    const kept = new Set(scope?.remits.map((f) => f.handle));
    return analysedRemits.filter((f) => kept.has(f.handle));
  }, [scope, analysedRemits]);
  const scopedSubmissions = useMemo(() => {
    const kept = new Set(scope?.submissions.map((f) => f.handle));
    return state.submissions.filter((f) => kept.has(f.handle));
  }, [scope, state.submissions]);

  const wb: WorkbenchView | null =
    analysis !== null && scope !== null
      ? {
          engine,
          analysis,
          scope,
          scopedRemits,
          scopedSubmissions,
          maskPhi: state.maskPhi,
          redactorVersion,
          today,
          workspaces: state.workspaces,
          activeWorkspace: active,
          activeWorkspaceId: active.id,
          selectWorkspace,
          addWorkspace,
          removeWorkspace: workspaceOps.removeWorkspace,
          updateActiveWorkspace,
          itemStates: active.items,
          itemStats,
          setActiveItems: workspaceOps.setActiveItems,
          setActiveSettings: workspaceOps.setActiveSettings,
          saveSnapshot: workspaceOps.saveSnapshot,
          deposits: state.depositsByWorkspace[active.id] ?? [],
          setActiveDeposits: workspaceOps.setActiveDeposits,
          addDeposits: workspaceOps.addDeposits,
          persistedState: persisted,
          restoreState,
          csvTemplates: state.csvTemplates,
          setCsvTemplates: workspaceOps.setCsvTemplates,
          importTemplates,
          setVaultExists: workspaceOps.setVaultExists,
          setActiveTab,
          queueQuery: state.queueQuery,
          onFilterQueue,
          openClaim,
          saveExport: exportRuns.start,
        }
      : null;

  const walkthrough = useWalkthrough({
    update,
    latest,
    clearAll,
    openPicker,
    exportWorkbook: () => exportWorkbook(wb, exportRuns),
  });
  const desktop = bridge.kind === 'desktop';

  const dialogView: DialogView = {
    wb,
    engine,
    maskPhi: state.maskPhi,
    redactorVersion,
    pendingCsv: state.pendingCsvs[0] ?? null,
    csvTemplates: state.csvTemplates,
    confirmCsv,
    cancelCsv,
    saveTemplate: workspaceOps.saveTemplate,
    deleteTemplate: workspaceOps.deleteTemplate,
    importTemplates,
    vaultExists: state.vaultExists,
    restoreState,
    persistedState: persisted,
    closeRestore: () => update((s) => ({ ...s, vaultDialogOpen: false })),
    layoutsOpen: state.layoutsOpen,
    layouts: active.exportLayouts,
    setLayouts: (change) => updateActiveWorkspace((ws) => ({ ...ws, exportLayouts: change(ws.exportLayouts) })),
    closeLayouts: () => update((s) => ({ ...s, layoutsOpen: false })),
    now,
    openClaimId: state.openClaimId,
    closeClaim: () => update((s) => ({ ...s, openClaimId: null })),
  };

  // ---- the screen -----------------------------------------------------------
  // Until the first analysis of a drop is there, the page under the progress stays as it was.
  const progressShown = progress !== null && (state.parsing || analysing);
  const loadedView = anythingLoaded && !(progressShown && reply === null);
  const showLanding = !loadedView;
  const vaultLabel =
    dialogSlots.restore && !anythingLoaded
      ? vaultButtonLabel(state.vaultRestored, state.vaultExists, state.workspaces.length)
      : null;
  const toolbarExports = exportButtons({
    wb,
    remitFiles: scope?.remitFiles ?? 0,
    maskPhi: state.maskPhi,
    runs: exportRuns,
    now,
    openLayouts: () => update((s) => ({ ...s, layoutsOpen: true })),
  });

  const summary =
    scope === null
      ? null
      : summaryLine({
          remitFiles: scope?.remitFiles ?? 0,
          payments: analysis?.summary.payments ?? 0,
          claims: analysis?.summary.claims ?? 0,
          submissionFiles: scope?.submissionFiles ?? 0,
          submittedClaims: scope?.submittedClaims ?? 0,
          ackFiles: state.acks.length,
          parseMs: state.parseMs,
        });
  const tinOf = (value: string) => shownTin.get(value) ?? value;
  const candidate = candidates[0] ?? null;
  const firstWorkspace = state.workspaces[0] as Workspace;
  const pending = state.pendingCsvs[0] ?? null;

  return (
    <EngineProvider engine={engine}>
      <div
        {...dropTarget}
        data-slot="workbench"
        data-parsing={state.parsing ? 'true' : 'false'}
        className="min-h-screen"
      >
        <Header
          maskPhi={state.maskPhi}
          onMaskPhi={(maskPhi) => update((s) => ({ ...s, maskPhi }))}
          vaultLabel={vaultLabel}
          onVault={() => update((s) => ({ ...s, vaultDialogOpen: true }))}
          loadedAt={state.loadedAt}
        >
          {state.demo && anythingLoaded && (
            <DemoBanner
              done={state.demoDone}
              desktop={desktop}
              onUseOwnFiles={walkthrough.tryOwnFiles}
              onExit={walkthrough.exitDemo}
            />
          )}
        </Header>
        {state.dragging && loadedView && <DropOverlay />}
        {progressShown && <IntakeProgress counts={progress} reading={state.parsing} />}
        {showLanding && (
          <LandingView
            notice={state.parseErrors.length > 0 ? <ParseErrors errors={state.parseErrors} /> : undefined}
            dragging={state.dragging}
            fileLimit={analysisFileLimit}
            onChoose={openPicker}
            onDemo={() => void loadDemo()}
            onImportFolder={bridge.importFolder && (() => void bridge.importFolder?.())}
            vaultBanner={
              dialogSlots.restore && (state.vaultExists || state.vaultRestored) ? (
                <VaultBanner
                  restored={state.vaultRestored}
                  workspaces={state.workspaces.length}
                  templates={state.csvTemplates.length}
                  onOpen={() => update((s) => ({ ...s, vaultDialogOpen: true }))}
                />
              ) : undefined
            }
          >
            {bridge.watch && (
              <Card className="p-4">
                <WatchFolderControl bridge={bridge.watch} />
                <p className="mt-2 text-xs text-muted">
                  You can also double-click .835, .837, .277 and .999 files to open them in Quorvial.
                </p>
              </Card>
            )}
          </LandingView>
        )}
        {state.incomingNotice !== null && <IncomingNotice text={state.incomingNotice} />}
        {loadedView && (
          <main className="mx-auto flex max-w-[160rem] flex-col gap-4 px-4 py-4 2xl:px-6">
            <Suspense fallback={<div data-slot="view-loading" aria-busy="true" className="min-h-10" />}>
              <Toolbar
                demo={state.demo}
                workspaces={state.workspaces.map((ws) => ({
                  id: ws.id,
                  name: ws.name,
                  tinShown: ws.tin === '' ? '' : tinOf(ws.tin),
                }))}
                activeWorkspaceId={active.id}
                onSelectWorkspace={selectWorkspace}
                isolateShown={candidate ? tinOf(candidate.key) : null}
                onIsolate={() => candidate && addWorkspace(candidate.name, candidate.key)}
                summary={summary}
                busy={progressShown ? null : analysing ? 'Analysing…' : null}
                watch={bridge.watch}
                onImportFolder={bridge.importFolder && (() => void bridge.importFolder?.())}
                onAddFiles={openPicker}
                exports={toolbarExports}
                onClearAll={clearAll}
              >
                <ExportStatusLine
                  status={exportRuns.status}
                  failure={exportRuns.failure}
                  onDismiss={exportRuns.dismissFailure}
                />
              </Toolbar>
            </Suspense>
            {state.demo && !state.walkthroughHidden && analysis !== null && (
              <WalkthroughCard
                current={state.demoStep}
                done={state.demoDone}
                desktop={desktop}
                onStep={walkthrough.runStep}
                onUseOwnFiles={walkthrough.tryOwnFiles}
                onDismiss={() => update((s) => ({ ...s, walkthroughHidden: true }))}
              />
            )}
            {active.tin !== '' && scope !== null && (
              <ScopeNotice
                workspaceName={active.name}
                tinShown={tinOf(active.tin)}
                excludedPayments={scope.excludedRemitPayments}
                excludedSubmissions={scope.excludedSubmissions}
                unknownPayments={scope.unknownTinPayments}
                unknownSubmissions={scope.unknownTinSubmissions}
                includeUnknownTin={state.includeUnknownTin}
                onIncludeUnknownTin={(includeUnknownTin) => update((s) => ({ ...s, includeUnknownTin }))}
              />
            )}
            {state.parseErrors.length > 0 && <ParseErrors errors={state.parseErrors} />}
            {pending !== null && !dialogSlots.csvMapping && (
              <p
                data-slot="pending-csv"
                className="rounded-xl border border-line bg-card px-4 py-2.5 text-sm text-muted"
              >
                {pending.name} is waiting for its column mapping
                {state.pendingCsvs.length > 1 ? ` (${state.pendingCsvs.length - 1} more CSV files after it)` : ''}.
              </p>
            )}
            {analysisError !== null && <ParseErrors errors={[{ name: 'Analysis failed', message: analysisError }]} />}
            {wb !== null ? (
              <Suspense fallback={<PanelPlaceholder />}>
                <WorkbenchTabs
                  activeTab={state.activeTab}
                  onTab={setActiveTab}
                  openCount={openItems}
                  panel={(tab) => <Suspense fallback={<PanelPlaceholder />}>{tabPanels[tab]?.(wb) ?? null}</Suspense>}
                />
              </Suspense>
            ) : (
              scope !== null &&
              !analysing && (
                <NoMatchCard
                  workspaceName={active.name}
                  tinShown={tinOf(active.tin)}
                  firstWorkspaceName={firstWorkspace.name}
                  onSwitchFirst={() => selectWorkspace(firstWorkspace.id)}
                  onAddFiles={openPicker}
                />
              )
            )}
          </main>
        )}
        <Suspense fallback={null}>
          {pending !== null && dialogSlots.csvMapping?.(dialogView)}
          {state.vaultDialogOpen && dialogSlots.restore?.(dialogView)}
          {layoutsShown && dialogSlots.layouts?.(dialogView)}
          {state.openClaimId !== null && dialogSlots.claimDrawer?.(dialogView)}
        </Suspense>
        <input
          ref={pickerRef}
          type="file"
          multiple
          hidden
          accept={pickerAccept}
          data-slot="file-picker"
          onChange={(event) => {
            // The browser's task that brings the picked files is long with a
            // month of them; the drop is taken in its own task after it.
            const input = event.target;
            const picked = input.files;
            setTimeout(() => {
              const files = [...(picked ?? [])];
              input.value = '';
              void ingestFiles(files);
            }, 0);
          }}
        />
      </div>
    </EngineProvider>
  );
}
