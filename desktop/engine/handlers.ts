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
  engineExportFile,
  engineForget,
  engineIngestFile,
  engineItemStats,
  engineQueuePage,
  engineSetMasking,
  engineTokens,
  engineTrends,
} from '../core/engineCore';
import { engineBankPayments, engineLoadStatement, engineTieOut } from '../core/bank';
import { generateDemoFiles } from '../core/demo';
import { loadCore } from '../core/load';
import { zipPartsThreaded } from '../exports/zipParts';
import type { FileReader } from '../readers/parseFiles';
import { createReader } from '../readers/parseFiles';
import type { IdCounter, IngestEntry, IngestFile, IngestReply } from './protocol';
import type { Handlers } from './server';

function todayUtc(): string {
  return new Date().toISOString().slice(0, 10);
}

/** The handlers with their own two id counters, once this thread's core has loaded. */
export async function loadHandlers(now: () => number = () => performance.now()): Promise<Handlers> {
  await loadCore();
  // The engine's counter names the files the user loads; the page module's
  // names the sample data. They stay two counters, so every id keeps its
  // value; the core keys files by handle, so equal ids never collide.
  const readers: Record<IdCounter, FileReader<IngestEntry>> = {
    worker: createReader(engineIngestFile),
    page: createReader(engineIngestFile),
  };
  const ingest = (files: IngestFile[], counter: IdCounter): IngestReply => {
    const started = now();
    const entries = readers[counter].parseFiles(files);
    return { entries, ms: Math.round(now() - started) };
  };
  const encoder = new TextEncoder();

  return {
    ingest: ({ files, counter }) => ingest(files, counter),
    loadDemo: ({ today }) =>
      ingest(
        generateDemoFiles(today).map((f) => ({ name: f.name, buffer: encoder.encode(f.text) })),
        'page',
      ),
    confirmCsv: (args) => engineConfirmCsv(args),
    forget: ({ handles }) => {
      engineForget(handles);
      return {};
    },
    clear: () => {
      engineClear();
      return {};
    },
    analyze: (args) =>
      engineAnalyze({ ...args, options: { ...args.options, today: args.options.today ?? todayUtc() } }),
    setMasking: ({ enabled }) => ({ enabled: engineSetMasking(enabled) }),
    tokens: ({ kind, values }) => ({ tokens: engineTokens(kind, values) }),
    itemStats: ({ analysisId, states }) => engineItemStats(analysisId, states),
    queuePage: (args) => engineQueuePage(args),
    claimsPage: (args) => engineClaimsPage(args),
    claimDetail: (args) => engineClaimDetail(args),
    codeTables: () => codeTables(),
    exportFile: async (request) => {
      const file = engineExportFile(request);
      if (!('parts' in file)) return file;
      return { name: file.name, mediaType: file.mediaType, bytes: await zipPartsThreaded(file.parts) };
    },
    trends: (args) => engineTrends({ ...args, today: args.today ?? todayUtc() }),
    loadStatement: ({ files }) => ({ deposits: engineLoadStatement(files) }),
    bankPayments: () => engineBankPayments(),
    tieOut: ({ deposits }) => engineTieOut(deposits),
  };
}
