// Wrappers of the engine's bindings: each command's arguments go in as JSON
// text and its reply comes back decoded once. The module instance of this
// realm (the engine worker, or the page when no worker can run) keeps the
// loaded files, scope, analysis and Redactor between calls.
import type {
  AnalyzeArgs,
  AnalyzeReply,
  ClaimDetail,
  ClaimDetailArgs,
  ClaimPage,
  ClaimsPageArgs,
  ExportRequest,
  ExportResult,
  IngestEntry,
  ItemStates,
  ItemStats,
  QueuePage,
  QueuePageArgs,
  SubmissionSummary,
  TokenKind,
  TrendsArgs,
  TrendsReply,
} from '../engine/protocol';
import { coreModule } from './load';
import type { CodeTables, ColumnMapping, CsvRow } from './types';

declare module './module' {
  interface CoreModule {
    engineIngestFile(
      name: string,
      bytes: Uint8Array,
      counter: number,
      once: boolean,
    ): { entryJson: string; counter: number };
    engineHoldBytes(size: number): { held: number; bytes: Uint8Array };
    engineIngestHeld(
      name: string,
      held: number,
      counter: number,
      once: boolean,
    ): { entryJson: string; counter: number };
    engineDropHeld(): void;
    engineConfirmCsv(argsJson: string): string;
    engineForget(argsJson: string): void;
    engineClear(): void;
    engineAnalyze(argsJson: string): string;
    engineSetMasking(enabled: boolean): boolean;
    engineTokens(argsJson: string): string;
    engineItemStats(argsJson: string): string;
    engineQueuePage(argsJson: string): string;
    engineClaimsPage(argsJson: string): string;
    engineClaimDetail(argsJson: string): string;
    enginePrepareViews(analysisId: number): boolean;
    enginePrepareSearch(analysisId: number, list: 'queue' | 'claims'): boolean;
    engineExportFile(argsJson: string): ExportedFile;
    engineBeginWorkbook(argsJson: string): { name: string; mediaType: string };
    engineStepWorkbook(sink: PartSink): boolean;
    engineDropWorkbook(): void;
    codeTables(): string;
    engineTrends(argsJson: string): string;
  }
}

/**
 * Reads one file (out of its archive) and keeps it; `counter` is the reader's
 * file-id counter. With `once`, an X12 file byte for byte like one kept from
 * an earlier such call is not read again: its entry is an "info" entry.
 */
export function engineIngestFile(
  name: string,
  bytes: Uint8Array,
  counter: number,
  once = false,
): { entry: IngestEntry; counter: number } {
  return ingested(coreModule().engineIngestFile(name, bytes, counter, once));
}

function ingested(result: { entryJson: string; counter: number }): { entry: IngestEntry; counter: number } {
  return { entry: JSON.parse(result.entryJson) as IngestEntry, counter: result.counter };
}

/**
 * A buffer of `size` bytes in the core and its number, for a file's bytes to
 * be written where they stay (an archive member inflated straight into the
 * text it becomes). The view is good until the core next runs: fill it at once.
 */
export function engineHoldBytes(size: number): { held: number; bytes: Uint8Array } {
  return coreModule().engineHoldBytes(size);
}

/** Reads and keeps the bytes held under `held`, as engineIngestFile reads bytes. */
export function engineIngestHeld(
  name: string,
  held: number,
  counter: number,
  once = false,
): { entry: IngestEntry; counter: number } {
  return ingested(coreModule().engineIngestHeld(name, held, counter, once));
}

/** Frees the held buffers no file was read from (a damaged member, an archive refused part way). */
export function engineDropHeld(): void {
  coreModule().engineDropHeld();
}

export function engineConfirmCsv(args: {
  name: string;
  rows: CsvRow[];
  mapping: ColumnMapping;
  fileId?: string;
}): SubmissionSummary {
  return JSON.parse(coreModule().engineConfirmCsv(JSON.stringify(args))) as SubmissionSummary;
}

export function engineForget(handles: number[]): void {
  coreModule().engineForget(JSON.stringify({ handles }));
}

export function engineClear(): void {
  coreModule().engineClear();
}

export function engineAnalyze(args: AnalyzeArgs): AnalyzeReply {
  return JSON.parse(coreModule().engineAnalyze(JSON.stringify(args))) as AnalyzeReply;
}

/** Builds the queue's and the claims list's rows ahead; false once the analysis was replaced. */
export function enginePrepareViews(analysisId: number): boolean {
  return coreModule().enginePrepareViews(analysisId);
}

/** Builds one list's search lines ahead; false once the analysis was replaced. */
export function enginePrepareSearch(analysisId: number, list: 'queue' | 'claims'): boolean {
  return coreModule().enginePrepareSearch(analysisId, list);
}

export function engineSetMasking(enabled: boolean): boolean {
  return coreModule().engineSetMasking(enabled);
}

export function engineTokens(kind: TokenKind, values: string[]): string[] {
  return (JSON.parse(coreModule().engineTokens(JSON.stringify({ kind, values }))) as { tokens: string[] }).tokens;
}

export function engineItemStats(analysisId: number, states: ItemStates): ItemStats {
  return JSON.parse(coreModule().engineItemStats(JSON.stringify({ analysisId, states }))) as ItemStats;
}

export function engineQueuePage(args: QueuePageArgs): QueuePage {
  return JSON.parse(coreModule().engineQueuePage(JSON.stringify(args))) as QueuePage;
}

export function engineClaimsPage(args: ClaimsPageArgs): ClaimPage {
  return JSON.parse(coreModule().engineClaimsPage(JSON.stringify(args))) as ClaimPage;
}

export function engineClaimDetail(args: ClaimDetailArgs): ClaimDetail | null {
  return JSON.parse(coreModule().engineClaimDetail(JSON.stringify(args))) as ClaimDetail | null;
}

/** An export as the core writes it: its bytes, or a package's parts in their order. */
export type ExportedFile =
  ExportResult | { name: string; mediaType: string; parts: { path: string; bytes: Uint8Array }[] };

export function engineExportFile(request: ExportRequest): ExportedFile {
  return coreModule().engineExportFile(JSON.stringify(request));
}

/**
 * Takes a package's parts as the core writes them: `bytes` gets a view of
 * the core's memory that is valid only during the call (copy what is kept).
 */
export interface PartSink {
  part(path: string): void;
  bytes(view: Uint8Array): void;
  /** The share written so far, 0 to 1. */
  progress(share: number): void;
}

/**
 * Begins the workbook written a step at a time (one at a time): nothing may
 * change the scope, the analysis or the Redactor until it has ended or been
 * dropped.
 */
export function engineBeginWorkbook(request: { kind: 'workbook'; analysisId: number; now: string }): {
  name: string;
  mediaType: string;
} {
  return coreModule().engineBeginWorkbook(JSON.stringify(request));
}

/** Writes on until a piece has gone to `sink`; false once the workbook has ended. */
export function engineStepWorkbook(sink: PartSink): boolean {
  return coreModule().engineStepWorkbook(sink);
}

export function engineDropWorkbook(): void {
  coreModule().engineDropWorkbook();
}

export function engineTrends(args: TrendsArgs): TrendsReply {
  return JSON.parse(coreModule().engineTrends(JSON.stringify(args))) as TrendsReply;
}

let tables: CodeTables | undefined;
/** The code tables, decoded once per realm. */
export function codeTables(): CodeTables {
  tables ??= JSON.parse(coreModule().codeTables()) as CodeTables;
  return tables;
}
