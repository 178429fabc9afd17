// Typed wrappers of the bank tie-out bindings over the engine's state:
// statements to deposits, the tie-out of its scope, and the payment cards a
// page at a time with their matches.
import { coreModule } from './load';
import type { BankDeposit, DepositMatch, DepositTieOut, Issue, PaymentTotals } from './types';

declare module './module' {
  interface CoreModule {
    engineLoadStatement(argsJson: string): string;
    engineTieOut(argsJson: string): string;
    enginePaymentsPage(argsJson: string): string;
    enginePreparePayments(analysisId: number): void;
  }
}

/** One provider-level adjustment as the view lists it. */
export interface PlbRow {
  reason: string;
  /** "" for a code outside the reason table. */
  label: string;
  /** Token of kind icn, "" when the reference is missing. */
  reference: string;
  fiscalPeriodDate: string;
  amount: number;
}

/** One ERA payment as its card shows it, identifiers through the Redactor. */
export interface PaymentCard {
  id: string;
  fileName: string;
  controlNumber: string;
  version: string;
  method: string;
  creditDebit: string;
  /** BPR02 as written. */
  amount: number;
  /** BPR02, negated for a debit. */
  netAmount: number;
  paymentDate: string;
  payerName: string;
  /** Token of kind trace. */
  trace: string;
  /** Token of kind org (the name itself while masking is off). */
  payeeName: string;
  /** Token of kind payee of the NPI, or of the TIN without one. */
  payeeId: string;
  /** Token of kind payee of the TIN, "" without one. */
  payeeTin: string;
  claims: number;
  totals: PaymentTotals;
  plbs: PlbRow[];
  issues: Issue[];
  /** The balancing journal entry; null for a payment without adjustments. */
  journal: string | null;
}

export interface FileNote {
  fileName: string;
  message: string;
}

/** One payment of the payments list: its card and, under a tie-out, its bank match. */
export interface PaymentRow extends PaymentCard {
  /** Position in the list, from 1. */
  position: number;
  /** Null when the page was asked without a tie-out. */
  match: DepositMatch | null;
}

export interface PaymentPage {
  analysisId: number;
  /** The tie-out the matches are of, null without one. */
  tieOutId: number | null;
  /** Every payment of the scope. */
  total: number;
  offset: number;
  rows: PaymentRow[];
  /** The scoped files' own issues, file by file. */
  fileNotes: FileNote[];
}

export interface PaymentsPageArgs {
  analysisId: number;
  tieOutId: number | null;
  offset: number;
  limit: number;
}

/** A tie-out as the view shows it: its counters and unmatched deposits; the matches come with the cards. */
export interface TieOutSummary extends Omit<DepositTieOut, 'deposits' | 'matches'> {
  analysisId: number;
  /** Names the tie-out for the pages of cards. */
  tieOutId: number;
}

/** What reading the statements gave: the credits, the files in order, and the rows they had to leave out. */
export interface StatementRead {
  deposits: BankDeposit[];
  /** A row left out for a reason the user can mend ("Row 4: …"), with its file. */
  notes: FileNote[];
}

/** The credits of the statements, the files in order. */
export function engineLoadStatement(files: { name: string; text: string }[]): StatementRead {
  return JSON.parse(coreModule().engineLoadStatement(JSON.stringify({ files }))) as StatementRead;
}

/** The engine's current scope's payments matched against the deposits, kept under a new tie-out id. */
export function engineTieOut(analysisId: number, deposits: BankDeposit[]): TieOutSummary {
  return JSON.parse(coreModule().engineTieOut(JSON.stringify({ analysisId, deposits }))) as TieOutSummary;
}

/** A page of the engine's current scope's payment cards, masked by its Redactor. */
export function enginePaymentsPage(args: PaymentsPageArgs): PaymentPage {
  return JSON.parse(coreModule().enginePaymentsPage(JSON.stringify(args))) as PaymentPage;
}

/** Numbers the masked references of every card in list order, right after an analysis or a new Redactor. */
export function enginePreparePayments(analysisId: number): void {
  coreModule().enginePreparePayments(analysisId);
}
