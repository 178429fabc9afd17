// A fake engine for the workbench's tests: a loaded ".835" file is a JSON
// description of its payments ({"payments": [{"tin", "npi", "name", "claims"}]}),
// ".837" a JSON {"claims", "tin"}, ".999" an acknowledgement, ".csv" CSV
// rows; anything else is unreadable. Scoping and the head of the analysis
// follow the payee TINs, like the engine's.
import type {
  AckSummary,
  AnalyzeArgs,
  AnalyzeReply,
  CommandArgs,
  IngestEntry,
  IngestFile,
  RemitSummary,
  SubmissionSummary,
} from '../../engine';
import { blobBytes } from '../../engine/blobBytes';
import { createFakeEngine, type FakeAnswers, type FakeEngine } from '../../engine/testing/fakeEngine';
import { analysisHead } from '../../views/testing/queueFixture';

export interface FakePayment {
  tin?: string;
  npi?: string;
  name?: string;
  claims?: number;
}

export function remitFile(name: string, payments: FakePayment[] = [{ tin: '', claims: 1 }]): File {
  return new File([JSON.stringify({ payments })], name);
}

export function submissionFile(name: string, claims = 1, tin = ''): File {
  return new File([JSON.stringify({ claims, tin })], name);
}

export const unreadable = 'Not recognized as an 835, 837, 277CA, 999 or CSV file.';

type Loaded =
  | { kind: '835'; summary: RemitSummary; payments: Required<FakePayment>[] }
  | { kind: '837'; summary: SubmissionSummary; tin: string }
  | { kind: 'ack'; summary: AckSummary };

export interface FakeWorkbenchEngine extends FakeEngine {
  /** The files the engine holds, by handle. */
  loaded: Map<number, Loaded>;
  count(command: string): number;
}

function normalizeTin(text: string): string {
  return text.replace(/[^A-Za-z0-9]/g, '').toUpperCase();
}

export function createWorkbenchEngine(more: FakeAnswers = {}): FakeWorkbenchEngine {
  const loaded = new Map<number, Loaded>();
  let nextHandle = 1;
  let nextAnalysis = 0;
  let masking = false;

  const bytesOf = async (file: IngestFile): Promise<Uint8Array> => {
    if (!('buffer' in file)) return new Uint8Array(await blobBytes(file.file));
    return file.buffer instanceof Uint8Array ? file.buffer : new Uint8Array(file.buffer);
  };
  const read = async (args: CommandArgs<'ingest'>): Promise<IngestEntry[]> => {
    const contents = await Promise.all(args.files.map(bytesOf));
    return args.files.map((file, at): IngestEntry => {
      const bytes = contents[at] ?? new Uint8Array();
      const text = new TextDecoder().decode(bytes);
      const handle = nextHandle++;
      const id = `r${handle}`;
      if (file.name.endsWith('.835')) {
        const payments = (JSON.parse(text) as { payments: FakePayment[] }).payments.map((p) => ({
          tin: p.tin ?? '',
          npi: p.npi ?? '',
          name: p.name ?? '',
          claims: p.claims ?? 1,
        }));
        const claims = payments.reduce((n, p) => n + p.claims, 0);
        const summary: RemitSummary = {
          handle,
          id,
          name: file.name,
          size: bytes.length,
          kind: '835',
          payments: payments.length,
          claims,
          serviceLines: claims,
          issues: [],
          paymentIssues: 0,
          unbalancedPayments: 0,
          payees: payments.map(({ tin, npi, name }) => ({ tin, npi, name })),
          payerNames: [],
          totals: { billed: 0, paid: 0, plb: 0, amount: 0 },
        };
        loaded.set(handle, { kind: '835', summary, payments });
        return { type: '835', file: summary };
      }
      if (file.name.endsWith('.837')) {
        const { claims, tin } = JSON.parse(text) as { claims: number; tin: string };
        const summary: SubmissionSummary = {
          handle,
          id,
          name: file.name,
          kind: '837P',
          claims,
          lines: claims,
          issues: [],
          billingTins: [tin],
          payerNames: [],
          totals: { charge: 0 },
        };
        loaded.set(handle, { kind: '837', summary, tin });
        return { type: '837', file: summary };
      }
      if (file.name.endsWith('.999')) {
        const summary: AckSummary = {
          handle,
          id,
          name: file.name,
          kind: '999',
          claims: 0,
          batches: 1,
          rejectedClaims: 0,
          rejectedBatches: 0,
          issues: [],
          payerNames: [],
        };
        loaded.set(handle, { kind: 'ack', summary });
        return { type: 'ack', file: summary };
      }
      if (file.name.endsWith('.csv'))
        return { type: 'csv', name: file.name, rows: text.split('\n').map((l) => l.split(',')) };
      return { type: 'error', name: file.name, message: unreadable };
    });
  };

  const analyze = (args: AnalyzeArgs): AnalyzeReply => {
    const key = normalizeTin(args.tin);
    let payments = 0;
    let claims = 0;
    let excluded = 0;
    const remits = [];
    for (const handle of args.remits) {
      const file = loaded.get(handle);
      if (file?.kind !== '835') throw new Error(`Unknown file ${handle}`);
      const kept = file.payments.filter((p) => {
        const k = normalizeTin(p.tin || p.npi);
        return key === '' || k === key || (k === '' && args.includeUnknownTin);
      });
      excluded += file.payments.length - kept.length;
      if (key !== '' && kept.length === 0) continue;
      remits.push({ handle, fileId: file.summary.id, kept: kept.length });
      payments += kept.length;
      claims += kept.reduce((n, p) => n + p.claims, 0);
    }
    const submissions = [];
    let submitted = 0;
    for (const handle of args.submissions) {
      const file = loaded.get(handle);
      if (file?.kind !== '837') throw new Error(`Unknown file ${handle}`);
      if (key !== '' && normalizeTin(file.tin) !== key) continue;
      submissions.push({ handle, fileId: file.summary.id, kept: file.summary.claims });
      submitted += file.summary.claims;
    }
    const scope = {
      remits,
      submissions,
      remitFiles: remits.length,
      payments,
      claims,
      submissionFiles: submissions.length,
      submittedClaims: submitted,
      excludedRemitPayments: excluded,
      excludedSubmissions: 0,
      unknownTinPayments: 0,
      unknownTinSubmissions: 0,
    };
    if (remits.length === 0 && submissions.length === 0) return { scope, analysis: null };
    nextAnalysis += 1;
    // A whole head, so that the views mounted in the tabs can draw it.
    const head = analysisHead({ analysisId: nextAnalysis, itemCount: claims });
    const analysis: NonNullable<AnalyzeReply['analysis']> = { ...head, summary: { ...head.summary, payments, claims } };
    return { scope, analysis };
  };

  const engine = createFakeEngine({
    ingest: async (args) => ({ entries: await read(args), ms: 12 }),
    loadDemo: async () => {
      const text = new TextEncoder().encode(JSON.stringify({ payments: [{ claims: 1 }] }));
      const files = ['demo-a.835', 'demo-b.835'].map((name) => ({ name, buffer: text }));
      return { entries: await read({ files, counter: 'page' }), ms: 3 };
    },
    forget: (args) => {
      for (const handle of args.handles) loaded.delete(handle);
      return {};
    },
    clear: () => {
      loaded.clear();
      return {};
    },
    analyze,
    setMasking: (args) => {
      masking = args.enabled;
      return { enabled: masking };
    },
    tokens: (args) => ({ tokens: args.values.map((v, i) => (masking ? `${args.kind.toUpperCase()}-${i + 1}` : v)) }),
    itemStats: (args) => ({
      openCount:
        3 - Object.values(args.states).filter((s) => s.status === 'written_off' || s.status === 'recovered').length,
      recoveryTotals: { suspectedCents: 0, confirmedCents: 0, recoveredCents: 0, confirmedCount: 0, recoveredCount: 0 },
      deadlineAlert: { due: 0, critical: 0, atRisk: 0 },
    }),
    confirmCsv: (args) => {
      const summary: SubmissionSummary = {
        handle: nextHandle++,
        id: `csv-${args.name}`,
        name: args.name,
        kind: 'CSV',
        claims: args.rows.length - 1,
        lines: args.rows.length - 1,
        issues: [],
        billingTins: [],
        payerNames: [],
        totals: { charge: 0 },
      };
      loaded.set(summary.handle, { kind: '837', summary, tin: '' });
      return summary;
    },
    exportFile: (args) => ({
      name: `${args.kind}.txt`,
      mediaType: 'text/plain',
      bytes: new TextEncoder().encode('ISA~'),
    }),
    ...more,
  });
  return Object.assign(engine, {
    loaded,
    count: (command: string) => engine.calls.filter((c) => c.command === command).length,
  });
}
