// Everything the running page holds, and the operations that change it.
// Loaded files stay in the engine; the lists here hold their summaries and
// handles. Every operation is a pure function of the state, so the root can
// apply it through one functional update and tests can call it directly.
import type { AckSummary, FileHandle, RemitSummary, SubmissionSummary } from '../engine';
import type { CsvTemplate, MonthlySnapshot, PendingCsvImport, PersistedState, Workspace } from '../core/types';
import { statementDropped, type BankDeposit, type DepositTarget } from './deposits';

export interface ParseErrorLine {
  name: string;
  message: string;
  /** Set for a note that is no failure (a file already loaded). */
  info?: true;
  /** The files a line stands for when it counts several of them. */
  names?: string[];
}

export interface WorkbenchState {
  remits: RemitSummary[];
  submissions: SubmissionSummary[];
  acks: AckSummary[];
  parseErrors: ParseErrorLine[];
  pendingCsvs: PendingCsvImport[];
  parsing: boolean;
  parseMs: number | null;
  demo: boolean;
  demoStep: number;
  demoDone: number[];
  walkthroughHidden: boolean;
  maskPhi: boolean;
  activeTab: string;
  queueQuery: string;
  openClaimId: string | null;
  layoutsOpen: boolean;
  vaultExists: boolean;
  vaultDialogOpen: boolean;
  vaultRestored: boolean;
  workspaces: Workspace[];
  activeWorkspaceId: string;
  csvTemplates: CsvTemplate[];
  depositsByWorkspace: Record<string, BankDeposit[]>;
  includeUnknownTin: boolean;
  assignedFileWs: Record<string, string>;
  dragging: boolean;
  loadedAt: number | null;
  incomingNotice: string | null;
}

/** The most remittance files analysed, scoped, offered for isolation or exported. */
export const analysisFileLimit = 500;

export function initialWorkbenchState(defaultWorkspace: Workspace): WorkbenchState {
  return {
    remits: [],
    submissions: [],
    acks: [],
    parseErrors: [],
    pendingCsvs: [],
    parsing: false,
    parseMs: null,
    demo: false,
    demoStep: 1,
    demoDone: [],
    walkthroughHidden: false,
    maskPhi: false,
    activeTab: 'dashboard',
    queueQuery: '',
    openClaimId: null,
    layoutsOpen: false,
    vaultExists: false,
    vaultDialogOpen: false,
    vaultRestored: false,
    workspaces: [defaultWorkspace],
    activeWorkspaceId: defaultWorkspace.id,
    csvTemplates: [],
    depositsByWorkspace: {},
    includeUnknownTin: false,
    assignedFileWs: {},
    dragging: false,
    loadedAt: null,
    incomingNotice: null,
  };
}

/** The handles of every loaded file. */
export function loadedHandles(s: Pick<WorkbenchState, 'remits' | 'submissions' | 'acks'>): FileHandle[] {
  return [...s.remits, ...s.submissions, ...s.acks].map((file) => file.handle);
}

export function activeWorkspace(s: Pick<WorkbenchState, 'workspaces' | 'activeWorkspaceId'>): Workspace {
  const found = s.workspaces.find((ws) => ws.id === s.activeWorkspaceId) ?? s.workspaces[0];
  if (!found) throw new Error('The workbench has no workspace.');
  return found;
}

/** Loaded files of the demo go when one's own files come (pending CSV files and the walkthrough stay). */
export function leaveDemo(s: WorkbenchState): WorkbenchState {
  return { ...s, demo: false, remits: [], submissions: [], acks: [], parseErrors: [] };
}

export function clearAll(s: WorkbenchState): WorkbenchState {
  return {
    ...s,
    remits: [],
    submissions: [],
    acks: [],
    parseErrors: [],
    pendingCsvs: [],
    depositsByWorkspace: {},
    assignedFileWs: {},
    includeUnknownTin: false,
    demo: false,
    demoStep: 1,
    demoDone: [],
    walkthroughHidden: false,
    loadedAt: null,
    activeTab: 'dashboard',
    queueQuery: '',
    // The drawer would otherwise show whatever claim later files give the same id.
    openClaimId: null,
  };
}

/**
 * The search a pattern link hands to the queue belongs to that one opening:
 * once the queue is left, whatever opens it next (a tab, a link, the
 * walkthrough) starts without it.
 */
export function settleQueueQuery(s: WorkbenchState): WorkbenchState {
  return s.activeTab !== 'queue' && s.queueQuery !== '' ? { ...s, queueQuery: '' } : s;
}

export function selectWorkspace(s: WorkbenchState, id: string): WorkbenchState {
  return { ...s, activeWorkspaceId: id };
}

export function updateActiveWorkspace(s: WorkbenchState, change: (ws: Workspace) => Workspace): WorkbenchState {
  const active = activeWorkspace(s);
  return { ...s, workspaces: s.workspaces.map((ws) => (ws === active ? change(ws) : ws)) };
}

type Update<T> = T | ((previous: T) => T);
const resolve = <T>(update: Update<T>, previous: T): T =>
  typeof update === 'function' ? (update as (p: T) => T)(previous) : update;

export function setActiveItems(s: WorkbenchState, items: Update<Workspace['items']>): WorkbenchState {
  return updateActiveWorkspace(s, (ws) => ({ ...ws, items: resolve(items, ws.items) }));
}

export function setActiveSettings(s: WorkbenchState, settings: Workspace['settings']): WorkbenchState {
  return updateActiveWorkspace(s, (ws) => ({ ...ws, settings }));
}

export function setActiveDeposits(s: WorkbenchState, deposits: Update<BankDeposit[]>): WorkbenchState {
  const id = activeWorkspace(s).id;
  const previous = s.depositsByWorkspace[id] ?? [];
  return { ...s, depositsByWorkspace: { ...s.depositsByWorkspace, [id]: resolve(deposits, previous) } };
}

/**
 * A statement's deposits added to the workspace it was chosen in; when that
 * workspace has been removed they are dropped, and the error list says so.
 */
export function addDeposits(s: WorkbenchState, target: DepositTarget, deposits: BankDeposit[]): WorkbenchState {
  const id = target.workspaceId;
  if (!s.workspaces.some((ws) => ws.id === id)) {
    const dropped = { name: target.fileNames.join(', '), message: statementDropped(target.workspaceName) };
    return { ...s, parseErrors: [...s.parseErrors, dropped] };
  }
  const previous = s.depositsByWorkspace[id] ?? [];
  return { ...s, depositsByWorkspace: { ...s.depositsByWorkspace, [id]: [...previous, ...deposits] } };
}

/**
 * "ws-" and the time in milliseconds; two workspaces added within one
 * millisecond would share it (and removing one would remove both), so a
 * taken id gets "-2", "-3", … .
 */
export function workspaceId(nowMs: number, workspaces: readonly Workspace[]): string {
  const base = `ws-${nowMs}`;
  const taken = new Set(workspaces.map((ws) => ws.id));
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(`${base}-${n}`)) n += 1;
  return `${base}-${n}`;
}

export function addWorkspace(s: WorkbenchState, workspace: Workspace): WorkbenchState {
  return { ...s, workspaces: [...s.workspaces, workspace], activeWorkspaceId: workspace.id };
}

export function removeWorkspace(s: WorkbenchState, id: string): WorkbenchState {
  if (s.workspaces.length <= 1) return s;
  const workspaces = s.workspaces.filter((ws) => ws.id !== id);
  if (workspaces.length === s.workspaces.length || workspaces.length === 0) return s;
  const first = workspaces[0] as Workspace;
  const activeWorkspaceId = s.activeWorkspaceId === id ? first.id : s.activeWorkspaceId;
  return { ...s, workspaces, activeWorkspaceId };
}

export function saveSnapshot(s: WorkbenchState, snapshot: MonthlySnapshot): WorkbenchState {
  return updateActiveWorkspace(s, (ws) => ({
    ...ws,
    snapshots: [...ws.snapshots.filter((kept) => kept.month !== snapshot.month), snapshot],
  }));
}

export function restoreState(
  s: WorkbenchState,
  normalized: Pick<PersistedState, 'workspaces' | 'activeWorkspaceId' | 'csvTemplates'>,
): WorkbenchState {
  if (normalized.workspaces.length === 0) return s;
  return {
    ...s,
    workspaces: normalized.workspaces,
    activeWorkspaceId: normalized.activeWorkspaceId,
    csvTemplates: normalized.csvTemplates,
    vaultRestored: true,
  };
}

export function persistedState(s: Pick<WorkbenchState, 'activeWorkspaceId' | 'workspaces' | 'csvTemplates'>) {
  return {
    v: 2 as const,
    activeWorkspaceId: s.activeWorkspaceId,
    workspaces: s.workspaces,
    csvTemplates: s.csvTemplates,
  } satisfies PersistedState;
}

/** Templates merged by id: existing ones keep their place (an imported one of the same id takes it), new ones follow. */
export function mergeTemplates(existing: readonly CsvTemplate[], imported: readonly CsvTemplate[]): CsvTemplate[] {
  const byId = new Map(imported.map((t) => [t.id, t]));
  const merged = existing.map((t) => byId.get(t.id) ?? t);
  const known = new Set(existing.map((t) => t.id));
  const added = new Set<string>();
  for (const t of imported) {
    if (known.has(t.id) || added.has(t.id)) continue;
    added.add(t.id);
    merged.push(byId.get(t.id) as CsvTemplate);
  }
  return merged;
}

export function saveTemplate(s: WorkbenchState, template: CsvTemplate): WorkbenchState {
  return { ...s, csvTemplates: [...s.csvTemplates.filter((t) => t.id !== template.id), template] };
}

export function deleteTemplate(s: WorkbenchState, id: string): WorkbenchState {
  return { ...s, csvTemplates: s.csvTemplates.filter((t) => t.id !== id) };
}
