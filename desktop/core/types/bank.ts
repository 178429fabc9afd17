// Records of the bank tie-out, with the field names the core writes. Money
// is whole cents; dates are "YYYY-MM-DD" or "".
import type { Cents } from './readers';

/** One credit read from a bank statement. */
export interface BankDeposit {
  /** "bai2:<n>" or "bcsv:<row>"; unique within one statement file only. */
  id: string;
  source: 'BAI2' | 'CSV';
  fileName: string;
  date: string;
  /** Always above 0. */
  amount: Cents;
  /** As the statement writes it, or "". */
  trace: string;
  description: string;
}

export type DepositMatchStatus =
  'matched_trace' | 'amount_mismatch' | 'multiple_candidates' | 'matched_amount_date' | 'missing_deposit';

export interface DepositMatch {
  paymentId: string;
  deposit: BankDeposit | null;
  /** Only with multiple_candidates. */
  candidates?: BankDeposit[];
  status: DepositMatchStatus;
  confidence: 'exact' | 'low' | 'ambiguous' | 'none';
  diffCents: Cents;
}

export interface DepositTieOut {
  deposits: BankDeposit[];
  /** One entry for every payment, by payment id. */
  matches: Record<string, DepositMatch>;
  unmatchedDeposits: BankDeposit[];
  matchedCount: number;
  lowConfidenceCount: number;
  ambiguousCount: number;
  missingDepositCount: number;
  mismatchCount: number;
  duplicateDepositsCount: number;
}
