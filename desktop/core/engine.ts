// The analysis as the page calls it. Loaded files live in the page's core
// (registered once from their text, then named by handle), so an analysis
// sends only handles and settings across. The result comes back as JSON
// text decoded once, in two steps: everything but the lines and the claim
// matches at once, and those two (most of the text) when first read, since
// a settings change re-analyses and most views never look at them.
import { coreModule } from './load';
import type {
  AckFile,
  AnalysisOptions,
  AnalysisResult,
  CustomPayerRule,
  FeeRate,
  MpfsSettings,
  PayerRule,
  RemitFile,
  SubmissionFile,
  WorkItem,
} from './types';

declare module './module' {
  interface CoreModule {
    addRemitText(text: string, name: string, fileId: string, size: number): number;
    addSubmissionText(text: string, name: string, fileId: string): number;
    addAckText(text: string, name: string, fileId: string): number;
    removeFile(handle: number): void;
    filterByWorkspace(remitHandles: number[], subHandles: number[], tin: string, optionsJson: string): string;
    releaseScope(handle: number): void;
    analyzeRemits(scopeHandle: number, optionsJson: string, ackHandles: number[]): string;
    analysisLines(): string;
    analysisClaimMatches(): string;
    nextStepAdvice(itemJson: string): string;
    mpfsPrice(code: string, settingsJson: string): number | null;
    readFeeScheduleCsv(text: string): string;
    appendFeeRates(existingJson: string, addedJson: string): string;
    mpfsSchedule(): string;
    mpfsYearCheck(date: string): boolean;
    payerRules(customRulesJson: string): string;
  }
}

type Resident = RemitFile | SubmissionFile | AckFile;
const handles = new WeakMap<Resident, number>();

/**
 * Registers a file read elsewhere, from the same text, so the
 * analysis and the writers can use it by handle. Returns the handle.
 */
export function registerFile(file: Resident, text: string, kind: '835' | '837' | 'ack'): number {
  const known = handles.get(file);
  if (known !== undefined) return known;
  const core = coreModule();
  const handle =
    kind === '835'
      ? core.addRemitText(text, file.name, file.id, (file as RemitFile).size ?? text.length)
      : kind === '837'
        ? core.addSubmissionText(text, file.name, file.id)
        : core.addAckText(text, file.name, file.id);
  handles.set(file, handle);
  return handle;
}

/** Forgets a registered file (when the user removes it). */
export function unregisterFile(file: Resident): void {
  const handle = handles.get(file);
  if (handle === undefined) return;
  coreModule().removeFile(handle);
  handles.delete(file);
}

export function residentHandle(file: Resident): number {
  const handle = handles.get(file);
  if (handle === undefined) throw new Error(`The file ${file.name} is not loaded in the core.`);
  return handle;
}

function todayUtc(): string {
  return new Date().toISOString().slice(0, 10);
}

function optionsJson(options: AnalysisOptions): string {
  return JSON.stringify({ ...options, today: options.today ?? todayUtc() });
}

// Counts the analyses: the core keeps only the last one's lines, so an older
// result must not read them.
let analyses = 0;

/**
 * Defines `key` of a result as read from the core the first time it is used.
 * A value the page assigns replaces it.
 */
function readWhenUsed<K extends 'lines' | 'claimMatches'>(result: AnalysisResult, key: K, read: () => string): void {
  const analysis = analyses;
  let value: AnalysisResult[K] | undefined;
  Object.defineProperty(result, key, {
    enumerable: true,
    configurable: true,
    get(): AnalysisResult[K] {
      if (value === undefined) {
        if (analysis !== analyses)
          throw new Error(`This analysis has been replaced by a newer one; its ${key} are no longer available.`);
        value = JSON.parse(read()) as AnalysisResult[K];
      }
      return value;
    },
    set(next: AnalysisResult[K]) {
      value = next;
    },
  });
}

/** Analyses a scope made by the workspace filter (its handle), with these acknowledgement files. */
export function analyzeScope(scopeHandle: number, options: AnalysisOptions, acks: AckFile[] = []): AnalysisResult {
  const core = coreModule();
  ++analyses;
  const text = core.analyzeRemits(scopeHandle, optionsJson(options), acks.map(residentHandle));
  const result = JSON.parse(text) as AnalysisResult;
  readWhenUsed(result, 'lines', () => core.analysisLines());
  readWhenUsed(result, 'claimMatches', () => core.analysisClaimMatches());
  return result;
}

// The scope of the last whole-file analysis: the same files analysed again
// (a settings change) reuse it, and with it the core's matched claims and
// built lines.
let wholeFiles: { key: string; scopeHandle: number } | null = null;

/** Analyses whole files (every payment and claim in scope). */
export function analyzeRemits(
  remits: RemitFile[],
  submissions: SubmissionFile[],
  options: AnalysisOptions & { acks?: AckFile[] } = {},
): AnalysisResult {
  const core = coreModule();
  const { acks = [], ...rest } = options;
  const remitHandles = remits.map(residentHandle);
  const subHandles = submissions.map(residentHandle);
  const key = `${remitHandles.join(',')}|${subHandles.join(',')}`;
  if (wholeFiles?.key !== key) {
    if (wholeFiles) core.releaseScope(wholeFiles.scopeHandle);
    wholeFiles = null;
    const scope = JSON.parse(core.filterByWorkspace(remitHandles, subHandles, '', '{}')) as {
      scopeHandle: number;
    };
    wholeFiles = { key, scopeHandle: scope.scopeHandle };
  }
  return analyzeScope(wholeFiles.scopeHandle, rest, acks);
}

export function nextStepAdvice(item: WorkItem): string {
  return coreModule().nextStepAdvice(JSON.stringify(item));
}

export function mpfsPrice(code: string, settings: MpfsSettings): number | null {
  return coreModule().mpfsPrice(code, JSON.stringify(settings));
}

export function mpfsYearCheck(serviceDate: string): boolean {
  return coreModule().mpfsYearCheck(serviceDate);
}

/**
 * The contract rows of a fee-schedule CSV (parseFeeScheduleCsv), and the rows
 * left out that the user can mend ("Row 4: …").
 */
export function readFeeScheduleCsv(text: string): { rows: FeeRate[]; notes: string[] } {
  return JSON.parse(coreModule().readFeeScheduleCsv(text)) as { rows: FeeRate[]; notes: string[] };
}

/**
 * The rows after `added` is appended, every id unique within the list (a
 * repeated id gets "-2", "-3", …), so removing one copy never removes another.
 */
export function appendFeeRates(existing: FeeRate[], added: FeeRate[]): FeeRate[] {
  return JSON.parse(coreModule().appendFeeRates(JSON.stringify(existing), JSON.stringify(added))) as FeeRate[];
}

export interface MpfsScheduleFacts {
  version: string;
  effectiveFrom: string;
  effectiveTo: string;
  source: string;
  sourceUrl: string;
  coverageNote: string;
  localities: { label: string; work: number; pe: number; mp: number }[];
  rvus: { code: string; work: number; peNonFacility: number; peFacility: number; mp: number; label: string }[];
  conversionFactors: { nonQpp: number; qpp: number };
}

export function mpfsSchedule(): MpfsScheduleFacts {
  return JSON.parse(coreModule().mpfsSchedule()) as MpfsScheduleFacts;
}

/** The deadline rules an analysis with these custom rules applies, in order. */
export function payerRules(custom: CustomPayerRule[] = []): PayerRule[] {
  return JSON.parse(coreModule().payerRules(JSON.stringify(custom))) as PayerRule[];
}
