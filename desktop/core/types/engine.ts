// The analysis records as the core returns them (amounts in cents, dates as
// ISO text, empty when absent).
import type { Cents } from './readers';
import type { Adjustment } from './remit';

export interface FeeRate {
  id: string;
  payerPattern: string;
  procedure: string;
  modifier?: string;
  allowedCents: Cents;
  note?: string;
}

export interface MpfsSettings {
  enabled: boolean;
  qpp: boolean;
  localityLabel: string;
  workGpci: number;
  peGpci: number;
  mpGpci: number;
  nonFacility: boolean;
}

export interface CustomPayerRule {
  pattern: string;
  appealDays: number;
  timelyFilingDays: number;
}

/** A deadline rule as the analysis applies it (custom rules first). */
export interface PayerRule {
  label: string;
  appealDays: number;
  mailDays: number;
  timelyFilingDays: number;
}

export interface ExpectedPrice {
  allowedCents: Cents;
  source: 'contract' | 'mpfs';
  label: string;
}

/**
 * What the page passes besides the files. `rules` are the workspace's custom
 * rules; the built-in ones always follow them. `today` defaults to the
 * current UTC date.
 */
export interface AnalysisOptions {
  today?: string;
  ghostDays?: number;
  minSamples?: number;
  lookbackDays?: number;
  rules?: CustomPayerRule[];
  feeSchedule?: FeeRate[];
  mpfs?: MpfsSettings;
}

export type LineClass =
  'reversal' | 'cob' | 'downcode' | 'co45_zero' | 'denial' | 'partial_denial' | 'underpayment' | 'paid';

export type WorkItemType =
  | 'denial'
  | 'partial_denial'
  | 'underpayment'
  | 'downcode'
  | 'co45_zero'
  | 'ghost_ar'
  | 'front_end_reject'
  | 'plb'
  | 'cob_followup';

export type EvidenceTier = 'contract' | 'mpfs' | 'statistical' | 'era_code';

export interface AnalysedLine {
  id: string;
  paymentId: string;
  claimId: string;
  payer: string;
  pcn: string;
  claimStatus: string;
  patientKey: string;
  procedure: string;
  modifiers: string[];
  originalProcedure: string;
  serviceDate: string;
  charge: Cents;
  paid: Cents;
  allowed: Cents;
  allowedSource: 'B6' | 'derived';
  patientResp: Cents;
  adjustments: Adjustment[];
  remarks: string[];
  cls: LineClass;
  reason: string;
  submittedProcedure: string;
}

export interface WorkItem {
  id: string;
  type: WorkItemType;
  payer: string;
  pcn: string;
  patientKey: string;
  procedure: string;
  serviceDate: string;
  billed: Cents;
  paid: Cents;
  allowed: Cents | null;
  expected: Cents | null;
  recoverable: Cents;
  appealability: number;
  deadline: string;
  daysLeft: number | null;
  expired: boolean;
  urgency: number;
  score: number;
  codes: string[];
  reason: string;
  claimId?: string;
  lineId?: string;
  paymentId?: string;
  submittedId?: string;
  ruleLabel: string;
  evidenceTier: EvidenceTier;
}

export interface Baseline {
  key: string;
  payer: string;
  procedure: string;
  modifiers: string;
  n: number;
  mode: Cents | null;
  median: Cents;
  baseline: Cents;
  method: 'mode' | 'median';
}

export interface PayerRow {
  payer: string;
  payments: number;
  claims: number;
  billed: Cents;
  paid: Cents;
  plb: Cents;
  deposits: Cents;
  patientResp: Cents;
  co45: Cents;
  recoverable: Cents;
}

export interface SystemicPattern {
  id: string;
  payer: string;
  code: string;
  carcTitle: string;
  rarc?: string;
  dimension: 'payer_code' | 'rendering_npi' | 'cpt';
  dimensionValue: string;
  count: number;
  totalImpact: Cents;
  claimIds: string[];
  filterQuery: string;
  hint: string;
}

export interface PromptPayCandidate {
  claimId: string;
  paymentId: string;
  payer: string;
  pcn: string;
  receivedDate: string;
  paymentDate: string;
  daysElapsed: number;
  paid: Cents;
}

export interface ClaimMatch {
  status: 'exact_pcn' | 'exact_icn' | 'low_confidence_patient_dos' | 'multiple_candidates' | 'unmatched';
  submittedIds: string[];
  note?: string;
}

export interface MatchSummary {
  exact: number;
  lowConfidence: number;
  multipleCandidates: number;
  unmatchedRemits: number;
  duplicateRemitPayments: number;
  mpfsSkippedNon2026: number;
}

export interface AnalysisSummary {
  files: number;
  payments: number;
  claims: number;
  serviceLines: number;
  billed: Cents;
  paid: Cents;
  plb: Cents;
  deposits: Cents;
  patientResp: Cents;
  co45: Cents;
  recoverable: Cents;
  expiredAmount: Cents;
  suspectedUnderpaid: Cents;
  ghostCount: number;
  ghostAmount: Cents;
  frontEndRejects: number;
  acksLoaded: number;
  unbalancedPayments: number;
  issues: number;
  /** Every class, also those with no line; show them in the line-class order. */
  byClass: Record<LineClass, number>;
}

export interface AnalysisResult {
  lines: AnalysedLine[];
  baselines: Baseline[];
  items: WorkItem[];
  payers: PayerRow[];
  systemicPatterns: SystemicPattern[];
  promptPayCandidates: PromptPayCandidate[];
  matchedSubmissions: number;
  unmatchedRemitClaims: number;
  claimMatches: Record<string, ClaimMatch>;
  matchSummary: MatchSummary;
  summary: AnalysisSummary;
}

/** The six work statuses, in the order the views list them. */
export type WorkStatus = 'todo' | 'confirmed' | 'appealed' | 'rebilled' | 'written_off' | 'recovered';

/** The user's decision on a work item, stored under its `workItemKey`. */
export interface WorkItemState {
  status: WorkStatus;
  note?: string;
  confirmedCents?: Cents;
  recoveredCents?: Cents;
  /** ISO timestamp (UTC, with milliseconds) of the last change. */
  updatedAt: string;
}

/** One month of the trends tab. */
export interface TrendRow {
  month: string;
  deposits: Cents;
  plb: Cents;
  claims: number;
  /** Percent of analysed lines denied or partly denied. */
  denialRate: number;
  avgDaysToPay: number | null;
  recoverable: Cents;
  confirmed: Cents;
  recovered: Cents;
  source: 'live' | 'snapshot';
}

/** A saved snapshot as the trends tab lists it. */
export interface SavedTrendRow extends TrendRow {
  source: 'snapshot';
  /** ISO timestamp of the save. */
  savedAt: string;
}

export interface RecoveryTotals {
  suspectedCents: Cents;
  confirmedCents: Cents;
  recoveredCents: Cents;
  confirmedCount: number;
  recoveredCount: number;
}
