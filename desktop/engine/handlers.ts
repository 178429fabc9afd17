// The engine's commands over the core instance of this thread. Files are
// read once, here: archives expanded and at most 200 files read per intake
// (as parseFiles does), each read file kept in the core, and only its small
// summary answered.
import {
  codeTables,
  engineAnalyze,
  engineClaimDetail,
  engineClaimsPage,
  engineClear,
  engineConfirmCsv,
  engineDropHeld,
  engineHoldBytes,
  engineIngestHeld,
  engineExportFile,
  engineBeginWorkbook,
  engineDropWorkbook,
  engineStepWorkbook,
  engineForget,
  engineIngestFile,
  engineItemStats,
  enginePrepareSearch,
  enginePrepareViews,
  engineQueuePage,
  engineSetMasking,
  engineTokens,
  engineTrends,
} from '../core/engineCore';
import { engineLoadStatement, enginePaymentsPage, enginePreparePayments, engineTieOut } from '../core/bank';
import { generateDemoFiles } from '../core/demo';
import { compiledCore, loadCore } from '../core/load';
import { pieceBuffer, piecesAhead, pooledDeflater, poolSize } from '../exports/deflatePool';
import { PackageZip } from '../exports/zipStream';
import { zipParts } from '../exports/zipParts';
import type { FileReader } from '../readers/parseFiles';
import { createReader } from '../readers/parseFiles';
import type { ParseFile } from '../core/types';
import { blobBytes } from './blobBytes';
import { codeWarmer, heapWarmer, inTurn, startingAfter } from './warmUp';
import type { ExportResult, IdCounter, IngestEntry, IngestFile, IngestReply } from './protocol';
import type { Handlers, Report, StepAside } from './server';
import { followUp, idleWork } from './server';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The intake's bytes, read here from the picked files: a file that cannot be
 * read (removed, refused) gets its error entry, ahead of the files read.
 * `onReceived` hears of each file whose bytes have come (or failed to).
 */
async function readBlobs(
  files: IngestFile[],
  onReceived: () => void = () => undefined,
): Promise<{ readable: ParseFile[]; errors: IngestEntry[] }> {
  const read = await Promise.all(
    files.map((file): Promise<ParseFile | IngestEntry> | ParseFile => {
      if ('buffer' in file) {
        onReceived();
        return file;
      }
      return blobBytes(file.file).then(
        (buffer): ParseFile => {
          onReceived();
          return { name: file.name, buffer };
        },
        (error: unknown): IngestEntry => {
          onReceived();
          return { type: 'error', name: file.name, message: `Could not read the file: ${messageOf(error)}` };
        },
      );
    }),
  );
  const readable: ParseFile[] = [];
  const errors: IngestEntry[] = [];
  for (const item of read) {
    if ('buffer' in item) readable.push(item);
    else errors.push(item);
  }
  return { readable, errors };
}

/**
 * The engine's reader of the files the user loads: archive members are
 * inflated into buffers held in the core and read there, so a member's bytes
 * exist once, as the file's kept text; other files are copied in. An X12
 * file loaded again byte for byte is not read twice.
 */
function userFileReader(): FileReader<IngestEntry> {
  const held = new WeakMap<Uint8Array, number>();
  const reader = createReader<IngestEntry>(
    (name, bytes, counter) => {
      const number = held.get(bytes);
      return number === undefined
        ? engineIngestFile(name, bytes, counter, true)
        : engineIngestHeld(name, number, counter, true);
    },
    (size) => {
      const buffer = engineHoldBytes(size);
      held.set(buffer.bytes, buffer.held);
      return buffer.bytes;
    },
  );
  return {
    parseFiles(files, onRead) {
      try {
        return reader.parseFiles(files, onRead);
      } finally {
        engineDropHeld();
      }
    },
  };
}

function todayUtc(): string {
  return new Date().toISOString().slice(0, 10);
}

/** The least time between two reports of an intake's share done. */
const reportEveryMs = 16;

/** How long the workbook writes before the views' queries that came meanwhile are answered. */
const stepMs = 20;

/**
 * The workbook zipped as the core writes it, a step at a time: each piece
 * copied out of the core's buffer and deflated in the pool while the core
 * writes the next; every few milliseconds the views' queries that came
 * meanwhile are answered. The core writes faster than the pool deflates, so
 * it waits while a few rounds of pieces are ahead: what the export holds
 * stays a few pieces, not the whole workbook. The share done is half the
 * writing and half the deflating.
 */
async function steppedWorkbook(
  request: { kind: 'workbook'; analysisId: number; now: string },
  report?: Report,
  stepAside?: StepAside,
): Promise<ExportResult> {
  let written = 0;
  let deflated = 0;
  const tell = () => report?.((written + written * deflated) / 2);
  const zip = new PackageZip(pooledDeflater, new Date(request.now), (done, taken) => {
    deflated = done / taken;
    tell();
  });
  const sink = {
    part: (path: string) => zip.part(path),
    bytes: (view: Uint8Array) => {
      const piece = pieceBuffer(view.length);
      piece.set(view);
      zip.bytes(piece);
    },
    progress: (share: number) => {
      written = share;
      tell();
    },
  };
  const { name, mediaType } = engineBeginWorkbook(request);
  // Past `ahead` waiting pieces the core waits until a round of them (one a
  // worker) is done, then writes that round in one go: no timer between
  // pieces, and a view's query waits no longer than a round.
  const ahead = piecesAhead();
  const resume = ahead - poolSize();
  try {
    let since = clock();
    while (engineStepWorkbook(sink)) {
      if (zip.waiting > ahead) await zip.fewerWaiting(resume);
      if (stepAside && clock() - since >= stepMs) {
        await stepAside();
        since = clock();
      }
    }
  } catch (error) {
    engineDropWorkbook();
    throw error;
  }
  return { name, mediaType, bytes: await zip.finish() };
}

const clock = () => performance.now();

/** How long after the core has loaded the engine starts getting ready for a drop. */
const warmDelayMs = 300;

/**
 * The handlers with their own two id counters, once this thread's core has
 * loaded. With `warm`, while the engine waits for the first files, the
 * reading and analysis code is warmed and `warm.heapBytes` of the core's
 * memory are grown.
 */
export async function loadHandlers(
  now: () => number = () => performance.now(),
  warm?: { heapBytes: number },
): Promise<Handlers> {
  await loadCore();
  const warmer = warm
    ? startingAfter(warmDelayMs, inTurn(codeWarmer(todayUtc()), heapWarmer(warm.heapBytes)), now)
    : inTurn();
  // The engine's counter names the files the user loads; the page module's
  // names the sample data. They stay two counters, so every id keeps its
  // value; the core keys files by handle, so equal ids never collide.
  // A file the user loads again, byte for byte, is not read twice (every
  // figure would count twice); the sample data is always read afresh.
  const readers: Record<IdCounter, FileReader<IngestEntry>> = {
    worker: userFileReader(),
    page: createReader(engineIngestFile),
  };
  // The share done of an intake: half receiving its files' bytes (when it
  // brings files rather than their bytes), half reading them. Told at most every few milliseconds (and when all is
  // read): a message per file would cost the reading time.
  const ingest = async (files: IngestFile[], counter: IdCounter, report?: Report): Promise<IngestReply> => {
    warmer.stop();
    const started = now();
    let toldAt = -Infinity;
    const tell = (share: number) => {
      const at = now();
      if (share < 1 && at - toldAt < reportEveryMs) return;
      toldAt = at;
      report?.(share);
    };
    let received = 0;
    // Bytes the page read itself come at once: then the share is the reading alone.
    const receiving = files.some((file) => 'file' in file) ? 0.5 : 0;
    const { readable, errors } = await readBlobs(files, () => {
      received += 1;
      tell((received / files.length) * receiving);
    });
    const entries = readers[counter].parseFiles(readable, (read, total) =>
      tell(receiving + (read / total) * (1 - receiving)),
    );
    return { entries: [...errors, ...entries], ms: Math.round(now() - started) };
  };
  const encoder = new TextEncoder();
  // The current analysis, whether its views' rows still wait to be built,
  // and the lists whose search lines do.
  let current: number | null = null;
  let unprepared = false;
  let unsearched: ('queue' | 'claims')[] = [];

  return {
    shareCore: () => ({ module: compiledCore() }),
    ingest: ({ files, counter }, report) => ingest(files, counter, report),
    loadDemo: ({ today }) =>
      ingest(
        generateDemoFiles(today).map((f) => ({ name: f.name, buffer: encoder.encode(f.text) })),
        'page',
      ),
    confirmCsv: (args) => {
      warmer.stop();
      return engineConfirmCsv(args);
    },
    forget: ({ handles }) => {
      engineForget(handles);
      return {};
    },
    clear: () => {
      engineClear();
      current = null;
      return {};
    },
    analyze: ({ states, ...args }) => {
      const reply = engineAnalyze({ ...args, options: { ...args.options, today: args.options.today ?? todayUtc() } });
      current = reply.analysis?.analysisId ?? null;
      unprepared = true;
      // The figures come with the analysis: asked apart, they would wait
      // behind the rows built after it, and show late beside its totals.
      if (states === undefined || reply.analysis === null) return reply;
      return { ...reply, stats: engineItemStats(reply.analysis.analysisId, states) };
    },
    setMasking: ({ enabled }) => {
      // A new Redactor drops the rows shown through the old one.
      unprepared = true;
      return { enabled: engineSetMasking(enabled) };
    },
    tokens: ({ kind, values }) => ({ tokens: engineTokens(kind, values) }),
    itemStats: ({ analysisId, states }) => engineItemStats(analysisId, states),
    queuePage: (args) => engineQueuePage(args),
    claimsPage: (args) => engineClaimsPage(args),
    claimDetail: (args) => engineClaimDetail(args),
    codeTables: () => codeTables(),
    exportFile: (request, report, stepAside) => {
      if (request.kind === 'workbook') return steppedWorkbook({ ...request, kind: 'workbook' }, report, stepAside);
      const file = engineExportFile(request);
      if (!('parts' in file)) return file;
      return { name: file.name, mediaType: file.mediaType, bytes: zipParts(file.parts) };
    },
    trends: (args) => engineTrends({ ...args, today: args.today ?? todayUtc() }),
    loadStatement: ({ files }) => engineLoadStatement(files),
    tieOut: ({ analysisId, deposits }) => engineTieOut(analysisId, deposits),
    paymentsPage: (args) => enginePaymentsPage(args),
    // Right after an analysis or a new Redactor: the queue's and the claims
    // list's rows (the queue numbers its masked tokens then) and the payment
    // cards' masked references, in that order, then, while the
    // page asks nothing, their search lines, so the first search is as fast
    // as the rest.
    [followUp]: {
      pending: () => unprepared && current !== null,
      run: () => {
        unprepared = false;
        unsearched = ['queue', 'claims'];
        if (current !== null) {
          enginePrepareViews(current);
          enginePreparePayments(current);
        }
      },
    },
    // While the page asks nothing: the search lines of the lists, then the
    // memory a drop will need, grown before the first files come.
    [idleWork]: {
      pending: () => (unsearched.length > 0 && current !== null) || warmer.pending(),
      wait: () => (unsearched.length > 0 && current !== null ? 0 : (warmer.wait?.() ?? 0)),
      run: () => {
        const list = current !== null ? unsearched.shift() : undefined;
        if (list !== undefined && current !== null) enginePrepareSearch(current, list);
        else warmer.run();
      },
    },
  };
}
