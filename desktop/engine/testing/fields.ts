// The fields of every record the engine's own writer puts across, as the
// page's types declare them. Each table must name exactly the fields of its
// type (the compiler checks that), and fields.test.ts checks the core's
// replies against the tables, so the writer and the types cannot drift.
import type { BankDeposit, DepositMatch, RecoveryTotals } from '../../core/types';
import type {
  AckSummary,
  AnalysisHead,
  ClaimDetail,
  ClaimDetailLine,
  ClaimPage,
  ClaimRow,
  DeadlineAlert,
  ExportResult,
  FileNote,
  ItemStats,
  ItemTypeTotal,
  LineOutcome,
  PayeeRef,
  PaymentPage,
  PaymentRow,
  PlbRow,
  QueuePage,
  QueueRow,
  RemitSummary,
  ScopedFileCount,
  ScopeSummary,
  SegmentLine,
  SubmissionSummary,
  TieOutSummary,
} from '../protocol';

/** `true` for a field always written, 'optional' for one written only when present. */
export type Fields<T> = { [K in keyof Required<T>]-?: undefined extends T[K] ? 'optional' : true };

export const remitSummaryFields: Fields<RemitSummary> = {
  handle: true,
  id: true,
  name: true,
  size: true,
  kind: true,
  payments: true,
  claims: true,
  serviceLines: true,
  issues: true,
  paymentIssues: true,
  unbalancedPayments: true,
  payees: true,
  payerNames: true,
  totals: true,
};
export const payeeFields: Fields<PayeeRef> = { tin: true, npi: true, name: true };
export const submissionSummaryFields: Fields<SubmissionSummary> = {
  handle: true,
  id: true,
  name: true,
  kind: true,
  claims: true,
  lines: true,
  issues: true,
  billingTins: true,
  payerNames: true,
  totals: true,
};
export const ackSummaryFields: Fields<AckSummary> = {
  handle: true,
  id: true,
  name: true,
  kind: true,
  claims: true,
  batches: true,
  rejectedClaims: true,
  rejectedBatches: true,
  issues: true,
  payerNames: true,
};
export const scopeSummaryFields: Fields<ScopeSummary> = {
  remits: true,
  submissions: true,
  remitFiles: true,
  payments: true,
  claims: true,
  submissionFiles: true,
  submittedClaims: true,
  excludedRemitPayments: true,
  excludedSubmissions: true,
  unknownTinPayments: true,
  unknownTinSubmissions: true,
};
export const scopedFileFields: Fields<ScopedFileCount> = { handle: true, fileId: true, kept: true };
export const analysisHeadFields: Fields<AnalysisHead> = {
  analysisId: true,
  summary: true,
  matchSummary: true,
  payers: true,
  systemicPatterns: true,
  promptPayCandidates: true,
  matchedSubmissions: true,
  unmatchedRemitClaims: true,
  baselines: true,
  itemCount: true,
  lineCount: true,
  itemsByType: true,
  itemPayers: true,
  paymentWarnings: true,
};
export const itemTypeTotalFields: Fields<ItemTypeTotal> = { type: true, count: true, recoverable: true };
export const recoveryTotalsFields: Fields<RecoveryTotals> = {
  suspectedCents: true,
  confirmedCents: true,
  recoveredCents: true,
  confirmedCount: true,
  recoveredCount: true,
};
export const deadlineAlertFields: Fields<DeadlineAlert> = { due: true, critical: true, atRisk: true };
export const itemStatsFields: Fields<ItemStats> = { openCount: true, recoveryTotals: true, deadlineAlert: true };
export const queuePageFields: Fields<QueuePage> = {
  analysisId: true,
  total: true,
  offset: true,
  rows: true,
  listedRecoverable: true,
  recoveryTotals: true,
};
export const queueRowFields: Fields<QueueRow> = {
  position: true,
  key: true,
  status: true,
  identifier: true,
  patient: true,
  reason: true,
  nextStep: true,
  id: true,
  type: true,
  payer: true,
  procedure: true,
  serviceDate: true,
  billed: true,
  paid: true,
  allowed: true,
  expected: true,
  recoverable: true,
  appealability: true,
  deadline: true,
  daysLeft: true,
  expired: true,
  urgency: true,
  score: true,
  codes: true,
  claimId: 'optional',
  lineId: 'optional',
  paymentId: 'optional',
  submittedId: 'optional',
  ruleLabel: true,
  evidenceTier: true,
};
export const claimPageFields: Fields<ClaimPage> = { analysisId: true, total: true, offset: true, rows: true };
export const claimRowFields: Fields<ClaimRow> = {
  position: true,
  claimId: true,
  paymentId: true,
  pcn: true,
  patient: true,
  payer: true,
  status: true,
  procedures: true,
  charge: true,
  paid: true,
  patientResponsibility: true,
  balanced: true,
  balanceDiff: true,
  outcomes: true,
};
export const claimDetailFields: Fields<ClaimDetail> = {
  claimId: true,
  paymentId: true,
  fileHandle: true,
  fileName: true,
  pcn: true,
  patient: true,
  memberId: true,
  payer: true,
  icn: true,
  status: true,
  renderingNpi: true,
  crossoverPayer: 'optional',
  statementFrom: true,
  charge: true,
  paid: true,
  patientResponsibility: true,
  balanced: true,
  balanceDiff: true,
  adjustments: true,
  serviceLines: true,
  remarks: true,
  segmentStart: true,
  segmentEnd: true,
  segments: true,
  masked: true,
};
export const claimDetailLineFields: Fields<ClaimDetailLine> = {
  id: true,
  procedure: true,
  modifiers: true,
  originalProcedure: true,
  serviceDate: true,
  units: true,
  charge: true,
  allowed: true,
  paid: true,
  balanced: true,
  balanceDiff: true,
  adjustments: true,
  remarks: true,
  analysis: true,
};
export const lineOutcomeFields: Fields<LineOutcome> = { cls: true, reason: true, submittedProcedure: true };
export const segmentLineFields: Fields<SegmentLine> = { index: true, text: true };
export const exportResultFields: Fields<ExportResult> = { name: true, mediaType: true, bytes: true };

export const tieOutSummaryFields: Fields<TieOutSummary> = {
  analysisId: true,
  tieOutId: true,
  unmatchedDeposits: true,
  matchedCount: true,
  lowConfidenceCount: true,
  ambiguousCount: true,
  missingDepositCount: true,
  mismatchCount: true,
  duplicateDepositsCount: true,
};
export const bankDepositFields: Fields<BankDeposit> = {
  id: true,
  source: true,
  fileName: true,
  date: true,
  amount: true,
  trace: true,
  description: true,
};
export const depositMatchFields: Fields<DepositMatch> = {
  paymentId: true,
  deposit: true,
  candidates: 'optional',
  status: true,
  confidence: true,
  diffCents: true,
};
export const paymentPageFields: Fields<PaymentPage> = {
  analysisId: true,
  tieOutId: true,
  total: true,
  offset: true,
  rows: true,
  fileNotes: true,
};
export const paymentRowFields: Fields<PaymentRow> = {
  position: true,
  match: true,
  id: true,
  fileName: true,
  controlNumber: true,
  version: true,
  method: true,
  creditDebit: true,
  amount: true,
  netAmount: true,
  paymentDate: true,
  payerName: true,
  trace: true,
  payeeName: true,
  payeeId: true,
  payeeTin: true,
  claims: true,
  totals: true,
  plbs: true,
  issues: true,
  journal: true,
};
export const plbRowFields: Fields<PlbRow> = {
  reason: true,
  label: true,
  reference: true,
  fiscalPeriodDate: true,
  amount: true,
};
export const fileNoteFields: Fields<FileNote> = { fileName: true, message: true };

/** The fields of `record` that the table does not allow, and those it requires that are missing. */
export function fieldDrift<T>(record: object, fields: Fields<T>): { extra: string[]; missing: string[] } {
  const table = fields as Record<string, true | 'optional'>;
  const keys = Object.keys(record);
  return {
    extra: keys.filter((k) => !(k in table)),
    missing: Object.keys(table).filter((k) => table[k] === true && !keys.includes(k)),
  };
}
