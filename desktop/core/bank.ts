// Typed wrappers of the bank tie-out bindings over the engine's state:
// statements to deposits, the payment cards and the tie-out of its scope.
import { coreModule } from './load';
import type { BankDeposit, DepositTieOut, Issue, PaymentTotals } from './types';

declare module './module' {
  interface CoreModule {
    engineLoadStatement(argsJson: string): string;
    engineBankPayments(): string;
    engineTieOut(argsJson: string): string;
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

export interface BankPayments {
  payments: PaymentCard[];
  fileNotes: FileNote[];
}

/** The credits of the statements, the files in order. */
export function engineLoadStatement(files: { name: string; text: string }[]): BankDeposit[] {
  return (JSON.parse(coreModule().engineLoadStatement(JSON.stringify({ files }))) as { deposits: BankDeposit[] })
    .deposits;
}

/** The engine's current scope's payment cards, masked by its Redactor. */
export function engineBankPayments(): BankPayments {
  return JSON.parse(coreModule().engineBankPayments()) as BankPayments;
}

/** The engine's current scope's payments matched against the deposits. */
export function engineTieOut(deposits: BankDeposit[]): DepositTieOut {
  return JSON.parse(coreModule().engineTieOut(JSON.stringify({ deposits }))) as DepositTieOut;
}
