// What the workbench hands its views and dialogs: the record each tab's and
// dialog's slot in \`panels.tsx\` is given.
import type {
  CsvTemplate,
  ExportLayout,
  MonthlySnapshot,
  PendingCsvImport,
  PersistedState,
  Workspace,
} from '../core/types';
import type { LayoutsChange } from '../exports/LayoutsDialog';
import type {
  AnalysisHead,
  Engine,
  ExportRequest,
  ItemStats,
  RemitSummary,
  ScopeSummary,
  SubmissionSummary,
} from '../engine';
import type { ExportKind } from './derive';
import type { BankDeposit, DepositTarget } from './deposits';
import type { TabValue } from './shell/tabList';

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
  /** The analysis's item figures under those states (the ones before while newer are asked); null until the first come. */
  itemStats: ItemStats | null;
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
