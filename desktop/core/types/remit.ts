// Records of the 835 remittance reader, with the field names the core
// writes. Money is whole cents; dates are "YYYY-MM-DD" or "".
import type { Cents, Delimiters, Issue, PersonName } from './readers';

/** One triplet of a CAS segment. */
export interface Adjustment {
  group: string;
  carc: string;
  amount: Cents;
  /** Only when the triplet's quantity element is not empty. */
  quantity?: string;
  segmentIndex: number;
}

/** One reason composite of a PLB segment; a positive amount reduces the payment. */
export interface PlbAdjustment {
  reason: string;
  /** The remaining components joined with ":". */
  reference: string;
  amount: Cents;
}

export interface PlbRecord {
  providerId: string;
  fiscalPeriodDate: string;
  adjustments: PlbAdjustment[];
  segmentIndex: number;
}

export interface ServiceLine {
  id: string;
  qualifier: string;
  procedure: string;
  modifiers: string[];
  charge: Cents;
  paid: Cents;
  revenueCode: string;
  units: string;
  originalQualifier: string;
  originalProcedure: string;
  originalModifiers: string[];
  originalUnits: string;
  serviceDate: string;
  serviceDateEnd: string;
  adjustments: Adjustment[];
  allowed: Cents | null;
  remarks: string[];
  controlNumber: string;
  renderingNpi: string;
  segmentStart: number;
  segmentEnd: number;
  balanced: boolean;
  balanceDiff: Cents;
}

export interface RemitClaim {
  id: string;
  pcn: string;
  status: string;
  charge: Cents;
  paid: Cents;
  patientResponsibility: Cents;
  filingIndicator: string;
  payerClaimControl: string;
  facilityCode: string;
  frequency: string;
  drg: string;
  patient: PersonName;
  insured: PersonName | null;
  correctedPatient: PersonName | null;
  renderingNpi: string;
  /** Only after an NM1*TT. */
  crossoverPayer?: string;
  statementFrom: string;
  statementTo: string;
  receivedDate: string;
  adjustments: Adjustment[];
  serviceLines: ServiceLine[];
  remarks: string[];
  coverageAmount: Cents | null;
  interestAmount: Cents | null;
  segmentStart: number;
  segmentEnd: number;
  balanced: boolean;
  balanceDiff: Cents;
}

export interface Payer {
  name: string;
  id: string;
  idQualifier: string;
  contact: string;
}

export interface Payee {
  name: string;
  npi: string;
  tin: string;
  idQualifier: string;
}

export interface PaymentTotals {
  sumClaimPaid: Cents;
  sumPlb: Cents;
  expectedPayment: Cents;
  diff: Cents;
  balanced: boolean;
}

export interface Payment {
  id: string;
  fileId: string;
  fileName: string;
  transactionIndex: number;
  controlNumber: string;
  version: string;
  handlingCode: string;
  /** BPR02 as written, not signed by creditDebit. */
  amount: Cents;
  creditDebit: string;
  method: string;
  paymentDate: string;
  traceNumber: string;
  payerTin: string;
  productionDate: string;
  payer: Payer;
  payee: Payee;
  claims: RemitClaim[];
  plbs: PlbRecord[];
  issues: Issue[];
  totals: PaymentTotals;
  segmentStart: number;
  segmentEnd: number;
}

export interface RemitFile {
  id: string;
  name: string;
  size: number;
  kind: '835';
  payments: Payment[];
  /** NO_ISA, NOT_835 and TRUNCATED. */
  issues: Issue[];
  /** The element list of every kept segment; position i is segment index i. */
  segments: string[][];
  /** The first interchange's. */
  delimiters: Delimiters;
  /**
   * Later interchanges written with other separators, each from its first
   * segment on; present only when there are any.
   */
  delimiterChanges?: { segmentStart: number; delimiters: Delimiters }[];
}

export interface Parse835Options {
  fileId: string;
  size: number;
}
