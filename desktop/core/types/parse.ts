// Records of the file dispatcher and the claims CSV import, with the field
// names the core writes.
import type { Cents, Issue, PersonName } from './readers';
import type { RemitFile } from './remit';

export type CsvRow = string[];

export interface SubmittedLine {
  procedure: string;
  modifiers: string[];
  charge: Cents;
  units: string;
  serviceDate: string;
  controlNumber: string;
  revenueCode: string;
  tooth?: string;
}

export interface SubmittedClaim {
  id: string;
  source: '837P' | '837I' | '837D' | 'CSV';
  sourceFile: string;
  pcn: string;
  charge: Cents;
  submittedDate: string;
  payerName: string;
  payerId: string;
  patient: PersonName;
  billingNpi: string;
  billingTin: string;
  frequency: string;
  billType?: string;
  gsControl?: string;
  stControl?: string;
  serviceDate: string;
  lines: SubmittedLine[];
  originalIcn?: string;
}

export interface SubmissionFile {
  id: string;
  name: string;
  kind: '837P' | '837I' | '837D' | 'CSV';
  claims: SubmittedClaim[];
  issues: Issue[];
}

export interface ClaimAck {
  id: string;
  fileName: string;
  pcn: string;
  payerName: string;
  payerId: string;
  providerNpi: string;
  providerTin: string;
  patient: { last: string; first: string };
  category: string;
  statusCode: string;
  entity: string;
  level: 'accepted' | 'received' | 'rejected' | 'other';
  statusDate: string;
  charge: Cents | null;
  payerClaimNumber: string;
  clearinghouseTrace: string;
  serviceDate: string;
  messages: string[];
  segmentIndex: number;
}

export interface BatchAck {
  id: string;
  fileName: string;
  gsControl: string;
  stControl: string;
  transactionSet: string;
  result: string;
  rejected: boolean;
  ackDate: string;
  errors: string[];
}

/** A 277CA or 999 file. */
export interface AckFile {
  id: string;
  name: string;
  kind: '277CA' | '999';
  claims: ClaimAck[];
  batches: BatchAck[];
  issues: Issue[];
}

export type ParseEntry =
  | { type: '835'; file: RemitFile }
  | { type: '837'; file: SubmissionFile }
  | { type: 'ack'; file: AckFile }
  | {
      type: 'csv';
      name: string;
      rows: CsvRow[];
      /** What the user should know about the text (an unclosed quote); present only when there is any. */
      warnings?: string[];
    }
  | { type: 'error'; name: string; message: string };

export interface ParseFile {
  name: string;
  buffer: ArrayBuffer | Uint8Array;
}

export interface ParseRequest {
  id: number;
  files: ParseFile[];
}

export interface ParseReply {
  id: number;
  entries: ParseEntry[];
  /** Time spent in parseFiles, whole milliseconds. */
  ms: number;
}

export type FileType = '835' | '837' | 'ack' | 'csv' | 'unknown';

export type CsvFieldKey =
  | 'pcn'
  | 'patientName'
  | 'patientLast'
  | 'patientFirst'
  | 'memberId'
  | 'payer'
  | 'dos'
  | 'cpt'
  | 'modifiers'
  | 'charge'
  | 'units'
  | 'submitted';

export interface CsvClaimField {
  key: CsvFieldKey;
  label: string;
  required: boolean;
}

/** Field key to 0-based column. */
export type ColumnMapping = Partial<Record<CsvFieldKey, number>>;

export interface CsvTemplate {
  id: string;
  name: string;
  pmSystem: string;
  headersByField: Partial<Record<CsvFieldKey, string>>;
  createdAt: string;
}

export interface CsvTemplateFile {
  version: 1;
  templates: CsvTemplate[];
}

export interface PendingCsvImport {
  name: string;
  rows: CsvRow[];
  mapping: ColumnMapping;
  matchedTemplateId: string | null;
}
