// The engine's command map: every request the page may send to the engine
// (the core in its worker, or on the page when no worker can run) with its
// arguments and its answer, and the records that cross. Records are small on
// purpose: files stay in the engine and are named by handle, an analysis is
// named by its id, and lists come in pages already filtered, searched, sorted
// and masked there. Money is whole cents; dates are "YYYY-MM-DD" or "".
import type { FileNote, PaymentPage, PaymentsPageArgs, TieOutSummary } from '../core/bank';
import type {
  AnalysisOptions,
  AnalysisSummary,
  Adjustment,
  BankDeposit,
  Baseline,
  Cents,
  CodeTables,
  ExportLayout,
  ColumnMapping,
  CsvRow,
  Issue,
  LineClass,
  MatchSummary,
  MonthlySnapshot,
  SavedTrendRow,
  TrendRow,
  PayerRow,
  PromptPayCandidate,
  RecoveryTotals,
  SystemicPattern,
  WorkItem,
  WorkItemState,
  WorkItemType,
  WorkStatus,
} from '../core/types';

/** A loaded file inside the engine; never reused, so a stale one is refused. */
export type FileHandle = number;
/** Names one analysis; a request naming one that is no longer current is refused. */
export type AnalysisId = number;

/** The error name of a refused request naming a replaced analysis: ask again. */
export const STALE_ANALYSIS = 'StaleAnalysisError';

// ---------------------------------------------------------------------------
// Loaded files

/** A payment's payee, in payment order (for the isolate candidates). */
export interface PayeeRef {
  tin: string;
  npi: string;
  name: string;
}

export interface RemitSummary {
  handle: FileHandle;
  id: string;
  name: string;
  size: number;
  kind: '835';
  payments: number;
  claims: number;
  serviceLines: number;
  /** The file's own issues (NO_ISA, NOT_835, TRUNCATED). */
  issues: Issue[];
  /** Issues of its payments, every severity. */
  paymentIssues: number;
  /** Payments that do not tie out. */
  unbalancedPayments: number;
  /** One per payment, in order. */
  payees: PayeeRef[];
  /** Distinct payer names, in first-seen order. */
  payerNames: string[];
  /** ΣCLP03, ΣCLP04, ΣPLB and ΣBPR02 as written. */
  totals: { billed: Cents; paid: Cents; plb: Cents; amount: Cents };
}

export interface SubmissionSummary {
  handle: FileHandle;
  id: string;
  name: string;
  kind: '837P' | '837I' | '837D' | 'CSV';
  claims: number;
  lines: number;
  issues: Issue[];
  /** Distinct billing TINs as written, in first-seen order ("" for claims without one). */
  billingTins: string[];
  payerNames: string[];
  totals: { charge: Cents };
}

export interface AckSummary {
  handle: FileHandle;
  id: string;
  name: string;
  kind: '277CA' | '999';
  claims: number;
  batches: number;
  rejectedClaims: number;
  rejectedBatches: number;
  issues: Issue[];
  payerNames: string[];
}

/** One file of an intake: read and kept in the engine, raw CSV rows, or an error. */
export type IngestEntry =
  | { type: '835'; file: RemitSummary }
  | { type: '837'; file: SubmissionSummary }
  | { type: 'ack'; file: AckSummary }
  | {
      type: 'csv';
      name: string;
      rows: CsvRow[];
      /** What the user should know about the text (an unclosed quote); present only when there is any. */
      warnings?: string[];
    }
  | { type: 'error'; name: string; message: string }
  /** A file not read again: byte for byte one that is loaded ("Already loaded: NAME"). */
  | { type: 'info'; name: string; message: string };

/**
 * One file of an intake: a picked or dropped file, which the engine reads
 * itself (the page never reads or copies its bytes), or bytes the page
 * already holds, moved into the engine (transferred): unusable afterwards.
 */
export type IngestFile = { name: string; file: Blob } | { name: string; buffer: ArrayBuffer | Uint8Array };

export interface IngestReply {
  entries: IngestEntry[];
  /** Time spent reading, whole milliseconds. */
  ms: number;
}

/**
 * Which file-id counter names the files: the engine's own ("worker", for
 * files the user loads) or the page module's ("page", the sample data and
 * files read on the page), so every id keeps the value it always had.
 */
export type IdCounter = 'worker' | 'page';

// ---------------------------------------------------------------------------
// Scope and analysis

export interface ScopedFileCount {
  handle: FileHandle;
  fileId: string;
  /** Payments (remittances) or claims (submissions) of the file in scope. */
  kept: number;
}

export interface ScopeSummary {
  remits: ScopedFileCount[];
  submissions: ScopedFileCount[];
  /** What the toolbar counts: scoped remittance files, their payments and claims, scoped submitted claims. */
  remitFiles: number;
  payments: number;
  claims: number;
  submissionFiles: number;
  submittedClaims: number;
  excludedRemitPayments: number;
  excludedSubmissions: number;
  unknownTinPayments: number;
  unknownTinSubmissions: number;
}

export interface ItemTypeTotal {
  type: WorkItemType;
  count: number;
  recoverable: Cents;
}

/** What the dashboard and the tabs show of an analysis, without its lists. */
export interface AnalysisHead {
  analysisId: AnalysisId;
  summary: AnalysisSummary;
  matchSummary: MatchSummary;
  payers: PayerRow[];
  systemicPatterns: SystemicPattern[];
  promptPayCandidates: PromptPayCandidate[];
  matchedSubmissions: number;
  unmatchedRemitClaims: number;
  baselines: Baseline[];
  itemCount: number;
  lineCount: number;
  /** Every item type in label order, also those without items; all statuses. */
  itemsByType: ItemTypeTotal[];
  /** Distinct payers of all items, in plain code-point order (the queue's payer filter). */
  itemPayers: string[];
  /** Issues of the scoped payments whose severity is not "info". */
  paymentWarnings: number;
}

export interface AnalyzeArgs {
  /** The analysed remittance files (at most the first 500), in load order. */
  remits: FileHandle[];
  submissions: FileHandle[];
  /** All loaded acknowledgement files; they are not scoped. */
  acks: FileHandle[];
  /** The active workspace's TIN ("" for none). */
  tin: string;
  includeUnknownTin: boolean;
  /** File id → workspace id. */
  assignedFileWs: Record<string, string>;
  activeWsId: string;
  /** `today` defaults to the current UTC date. */
  options: AnalysisOptions;
  /**
   * The active workspace's item states: the reply then brings the new
   * analysis's item figures under them, so the page shows them with it.
   */
  states?: ItemStates;
}

export interface AnalyzeReply {
  scope: ScopeSummary;
  /** None when the scope holds no remittance and no submission file. */
  analysis: AnalysisHead | null;
  /** The analysis's item figures under the states asked with; present only when states were given and there is an analysis. */
  stats?: ItemStats;
}

/** Item states by `workItemKey`, as the active workspace holds them. */
export type ItemStates = Record<string, WorkItemState>;

export interface DeadlineAlert {
  /** Open items with 0 to 30 days left. */
  due: number;
  /** Of those, the ones with 14 days or fewer. */
  critical: number;
  /** Σ recoverable of the due items. */
  atRisk: Cents;
}

export interface ItemStats {
  /** Items neither written off nor recovered. */
  openCount: number;
  recoveryTotals: RecoveryTotals;
  deadlineAlert: DeadlineAlert;
}

// ---------------------------------------------------------------------------
// Recovery queue

export interface QueueFilter {
  type: WorkItemType | 'all';
  payer: string | 'all';
  status: WorkStatus | 'open' | 'all';
  /** Matched case-insensitively against the row's search line. */
  search: string;
}

/**
 * One listed work item, masked as the row shows it: `identifier` is the
 * token of kind icn of a plb item's reference or of kind pcn of the PCN (""
 * when there is none), `patient` the patient key's display, `reason` masked
 * like the identifier, `nextStep` the advice of the detail row.
 */
export interface QueueRow extends Omit<WorkItem, 'pcn' | 'patientKey' | 'reason'> {
  /** Position among the listed items, from 1. */
  position: number;
  /** The item's `workItemKey`, under which its state is written. */
  key: string;
  status: WorkStatus;
  identifier: string;
  patient: string;
  reason: string;
  nextStep: string;
}

export interface QueuePage {
  analysisId: AnalysisId;
  /** Items that pass the filter. */
  total: number;
  offset: number;
  rows: QueueRow[];
  /** Σ recoverable of every listed item (not only this page). */
  listedRecoverable: Cents;
  /** Over all items of the analysis and the passed states. */
  recoveryTotals: RecoveryTotals;
}

export interface QueuePageArgs {
  analysisId: AnalysisId;
  filter: QueueFilter;
  states: ItemStates;
  offset: number;
  limit: number;
}

// ---------------------------------------------------------------------------
// Claims list and claim detail

export interface ClaimsFilter {
  outcome: LineClass | 'all';
  search: string;
}

export interface ClaimRow {
  /** Position among the listed claims, from 1. */
  position: number;
  claimId: string;
  paymentId: string;
  /** Token of kind pcn. */
  pcn: string;
  /** displayName of the patient's last and first name. */
  patient: string;
  payer: string;
  /** CLP02. */
  status: string;
  /** The procedures of the service lines, in order. */
  procedures: string[];
  charge: Cents;
  paid: Cents;
  patientResponsibility: Cents;
  balanced: boolean;
  balanceDiff: Cents;
  /** Distinct classes of the claim's analysed lines, in first-seen order. */
  outcomes: LineClass[];
}

export interface ClaimPage {
  analysisId: AnalysisId;
  total: number;
  offset: number;
  rows: ClaimRow[];
}

export interface ClaimsPageArgs {
  analysisId: AnalysisId;
  filter: ClaimsFilter;
  offset: number;
  limit: number;
}

export interface SegmentLine {
  /** The segment's index in its file (shown plus 1). */
  index: number;
  /** The segment as written, masked when masking is on. */
  text: string;
}

/** The analysis outcome of one service line. */
export interface LineOutcome {
  cls: LineClass;
  reason: string;
  /** The submitted 837 line's procedure, "" when none. */
  submittedProcedure: string;
}

export interface ClaimDetailLine {
  id: string;
  procedure: string;
  modifiers: string[];
  originalProcedure: string;
  serviceDate: string;
  units: string;
  charge: Cents;
  allowed: Cents | null;
  paid: Cents;
  balanced: boolean;
  balanceDiff: Cents;
  adjustments: Adjustment[];
  remarks: string[];
  /** None when the analysis has no line of this id. */
  analysis: LineOutcome | null;
}

/** One remitted claim in full, every identifier through the engine's Redactor. */
export interface ClaimDetail {
  claimId: string;
  paymentId: string;
  fileHandle: FileHandle;
  fileName: string;
  /** Token of kind pcn. */
  pcn: string;
  /** displayName of the patient. */
  patient: string;
  /** Token of kind member of the patient's id. */
  memberId: string;
  payer: string;
  /** Token of kind icn of CLP07. */
  icn: string;
  status: string;
  /** Token of kind clinician, "" when the claim names none. */
  renderingNpi: string;
  /** Only after an NM1*TT. */
  crossoverPayer?: string;
  statementFrom: string;
  charge: Cents;
  paid: Cents;
  patientResponsibility: Cents;
  balanced: boolean;
  balanceDiff: Cents;
  adjustments: Adjustment[];
  serviceLines: ClaimDetailLine[];
  /** MOA and MIA remark codes. */
  remarks: string[];
  segmentStart: number;
  segmentEnd: number;
  /** The claim's raw segments, `segmentStart` to `segmentEnd`. */
  segments: SegmentLine[];
  masked: boolean;
}

export interface ClaimDetailArgs {
  /** The analysis whose line outcomes to show; null shows the claim without them. */
  analysisId: AnalysisId | null;
  claimId: string;
}

// ---------------------------------------------------------------------------
// Masking and exports

export type TokenKind = 'pcn' | 'name' | 'member' | 'trace' | 'icn' | 'payee' | 'payer' | 'ctrl' | 'clinician' | 'org';

/**
/**
 * What each export needs besides the resident records: `today` or `now` (an
 * ISO timestamp, UTC) names and stamps the file; an export of the analysis
 * names the analysis it is of, and is refused once another has replaced it.
 * The deposit CSV and the IIF file hold the current scope's payments.
 */
export type ExportRequest =
  | { kind: 'rawX12' | 'depositCsv' | 'iif'; today: string }
  | { kind: 'workbook' | 'linesCsv'; analysisId: AnalysisId; now: string }
  /** Items the active workspace has written off or recovered get no event. */
  | { kind: 'deadlines'; analysisId: AnalysisId; now: string; states: ItemStates }
  | { kind: 'layoutCsv'; analysisId: AnalysisId; now: string; layout: ExportLayout }
  | {
      kind: 'monthlyReport';
      analysisId: AnalysisId;
      now: string;
      workspaceName: string;
      tin: string;
      /** The active workspace's decisions, counted in the report. */
      states: ItemStates;
    }
  /** `itemId` is the queue item's `workItemKey`. */
  | {
      kind: 'appealPdf' | 'appealDocx';
      analysisId: AnalysisId;
      now: string;
      itemId: string;
      workspaceName: string;
      tin: string;
    }
  /** `claimId` is the remitted claim's id. */
  | { kind: 'claimExtract'; analysisId: AnalysisId; now: string; claimId: string };

export type ExportKind = ExportRequest['kind'];

export interface ExportResult {
  name: string;
  mediaType: string;
  /** Moved back from the engine (transferred). */
  bytes: Uint8Array;
}

// ---------------------------------------------------------------------------
// Trends

export interface TrendsArgs {
  analysisId: AnalysisId;
  states: ItemStates;
  snapshots: MonthlySnapshot[];
  /** Defaults to the current UTC date. */
  today?: string;
}

export interface TrendsReply {
  /** Ascending by month; a live month replaces the saved snapshot of that month. */
  rows: TrendRow[];
  /**
   * The whole analysis's totals filed under the latest month of the loaded
   * payments, with an empty `savedAt` (the page stamps it when saving); none
   * when no payment is loaded.
   */
  snapshot: MonthlySnapshot | null;
  /**
   * Every saved month as its snapshot row, ascending by month, also those a
   * live month takes the place of in `rows`.
   */
  saved: SavedTrendRow[];
}

// ---------------------------------------------------------------------------
// Bank tie-out

/** A bank statement as the page read it: UTF-16 by its byte-order mark, else UTF-8. */
export interface StatementText {
  name: string;
  text: string;
}

export type {
  FileNote,
  PaymentCard,
  PaymentPage,
  PaymentRow,
  PaymentsPageArgs,
  PlbRow,
  TieOutSummary,
} from '../core/bank';

// ---------------------------------------------------------------------------
// The command map

export interface EngineCommands {
  /**
   * The engine's compiled core, for the page to instantiate its own core from
   * without decoding and compiling the binary on its thread; null when the
   * engine did not compile one itself.
   */
  shareCore: { args: Record<string, never>; result: { module: WebAssembly.Module | null } };
  /** Reads files (archives expanded, at most 200) and keeps each read file in the engine. */
  ingest: { args: { files: IngestFile[]; counter: IdCounter }; result: IngestReply };
  /** The sample files for `today`, read with the page counter and kept like loaded files. */
  loadDemo: { args: { today: string }; result: IngestReply };
  /** Builds the claims of a mapped CSV file and keeps them as a submission file; `fileId` defaults to "csv<n>". */
  confirmCsv: {
    args: { name: string; rows: CsvRow[]; mapping: ColumnMapping; fileId?: string };
    result: SubmissionSummary;
  };
  /** Forgets loaded files (the analysis that used them stays readable until the next). */
  forget: { args: { handles: FileHandle[] }; result: Record<string, never> };
  /** Forgets every loaded file, the scope and the analysis. */
  clear: { args: Record<string, never>; result: Record<string, never> };
  /** Scopes the files to the workspace, analyses the scope and seeds a new Redactor with it. */
  analyze: { args: AnalyzeArgs; result: AnalyzeReply };
  /** Makes a new Redactor with this switch, seeded with the current scope. */
  setMasking: { args: { enabled: boolean }; result: { enabled: boolean } };
  /** Tokens of the one Redactor (values handed back unchanged while masking is off). */
  tokens: { args: { kind: TokenKind; values: string[] }; result: { tokens: string[] } };
  itemStats: { args: { analysisId: AnalysisId; states: ItemStates }; result: ItemStats };
  queuePage: { args: QueuePageArgs; result: QueuePage };
  claimsPage: { args: ClaimsPageArgs; result: ClaimPage };
  /** The claim in the current scope's files; null when no loaded claim has that id. */
  claimDetail: { args: ClaimDetailArgs; result: ClaimDetail | null };
  codeTables: { args: Record<string, never>; result: CodeTables };
  exportFile: { args: ExportRequest; result: ExportResult };
  /** The months of the scoped payments and work items merged with the saved ones, and the snapshot saving would store. */
  trends: { args: TrendsArgs; result: TrendsReply };
  /** Reads bank statements into their credits, the files in order; nothing is kept. */
  loadStatement: { args: { files: StatementText[] }; result: { deposits: BankDeposit[]; notes: FileNote[] } };
  /**
   * The current scope's payments matched against these deposits (the active
   * workspace's), kept under the answer's `tieOutId` for the pages of cards.
   */
  tieOut: { args: { analysisId: AnalysisId; deposits: BankDeposit[] }; result: TieOutSummary };
  /** The current scope's payment cards from `offset`, masked, each with its match under `tieOutId`. */
  paymentsPage: { args: PaymentsPageArgs; result: PaymentPage };
}

export type CommandName = keyof EngineCommands;
export type CommandArgs<K extends CommandName> = EngineCommands[K]['args'];
export type CommandResult<K extends CommandName> = EngineCommands[K]['result'];

// ---------------------------------------------------------------------------
// Messages between the page and the worker

export interface EngineRequest<K extends CommandName = CommandName> {
  id: number;
  command: K;
  args: CommandArgs<K>;
  /** Set when a newer request of the same key makes this one stale. */
  supersede?: string;
}

/** The share done of a long request, sent before its answer (0 to 1). */
export interface EngineProgress {
  id: number;
  progress: number;
}

export type EngineResponse =
  | { id: number; ok: true; value: unknown }
  | { id: number; ok: false; error: { name: string; message: string } }
  /** The request was skipped because a newer one of its supersede key arrived. */
  | { id: number; ok: false; superseded: true };

/** Something that answers one request: the worker, the page's handlers or a test table. */
export interface EngineTransport {
  /** `onProgress` hears the share done the engine reports before the answer. */
  send(request: EngineRequest, transfer: Transferable[], onProgress?: (share: number) => void): Promise<EngineResponse>;
  terminate(): void;
}
