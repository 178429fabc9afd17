// Typed wrappers of the bank tie-out bindings: statements to deposits, the
// tie-out of a scope's payments, the payment cards and the two exports.
import { coreModule } from './load';
import type { BankDeposit, DepositTieOut, Issue, PaymentTotals } from './types';

declare module './module' {
  interface CoreModule {
    parseBankStatement(text: string, fileName: string): string;
    matchDeposits(scopeHandle: number, depositsJson: string): string;
    bankPayments(redactorHandle: number, scopeHandle: number): string;
    buildDepositCsv(scopeHandle: number): Uint8Array;
    buildIif(scopeHandle: number): Uint8Array;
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

export function parseBankStatement(text: string, fileName: string): BankDeposit[] {
  return JSON.parse(coreModule().parseBankStatement(text, fileName)) as BankDeposit[];
}

export function matchScopeDeposits(scopeHandle: number, deposits: BankDeposit[]): DepositTieOut {
  return JSON.parse(coreModule().matchDeposits(scopeHandle, JSON.stringify(deposits))) as DepositTieOut;
}

export function bankPayments(redactorHandle: number, scopeHandle: number): BankPayments {
  return JSON.parse(coreModule().bankPayments(redactorHandle, scopeHandle)) as BankPayments;
}

/** The deposit CSV's bytes (UTF-8 with its byte-order mark). */
export function buildDepositCsv(scopeHandle: number): Uint8Array {
  return coreModule().buildDepositCsv(scopeHandle);
}

/** The IIF file's bytes. */
export function buildIif(scopeHandle: number): Uint8Array {
  return coreModule().buildIif(scopeHandle);
}
