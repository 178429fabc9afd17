// How much each engine command answers on a practice-sized corpus: the
// bytes of the JSON text of each reply, as the worker posts it to the page.
// Lists should come in pages, so no reply should grow with the corpus except
// where the page asked for it (tokens of its values, a statement it read) or
// the reply is the export the user saves. Prints one line per command.
//   node bench/replies.mjs [--files 500] [--claims 100] [--seed 1] [DIR]
// Without DIR the corpus is generated (seeded, by quorvial-corpus) under
// bench/corpus/. Needs the native build (for the generator) and the wasm build.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { args, option, practiceCorpus, wasmModule } from './common.mjs';

const files = Number(option('--files', '500'));
const claims = Number(option('--claims', '100'));
const seed = option('--seed', '1');
const dir = args[0] ?? practiceCorpus(files, claims, seed);

const { default: createCore } = await import(pathToFileURL(wasmModule).href);
const core = await createCore({});
const today = '2026-12-16';

const size = (bytes) =>
  bytes >= 1e6 ? `${(bytes / 1e6).toFixed(1)} MB` : bytes >= 1e3 ? `${(bytes / 1e3).toFixed(1)} kB` : `${bytes} B`;
const show = (command, what, bytes, note = '') =>
  console.log(`  ${command.padEnd(14)} ${what.padEnd(44)} ${size(bytes).padStart(9)}${note ? `   ${note}` : ''}`);
const text = (s) => Buffer.byteLength(s);

const names = readdirSync(dir)
  .filter((n) => /\.(835|837)$/.test(n))
  .sort();
const handles = { remits: [], submissions: [] };
let counter = 0;
let remitEntries = 0;
let subEntries = 0;
let largestEntry = 0;
for (const name of names) {
  const read = core.engineIngestFile(name, new Uint8Array(readFileSync(join(dir, name))), counter);
  counter = read.counter;
  const entry = JSON.parse(read.entryJson);
  (entry.type === '835' ? handles.remits : handles.submissions).push(entry.file.handle);
  if (entry.type === '835') remitEntries += text(read.entryJson);
  else subEntries += text(read.entryJson);
  largestEntry = Math.max(largestEntry, text(read.entryJson));
}
console.log(`${dir}: ${handles.remits.length} remittance files, ${handles.submissions.length} claim files`);
show('ingest', `${handles.remits.length} remittance summaries, all together`, remitEntries);
show('ingest', `${handles.submissions.length} claim file summaries, all together`, subEntries);
show('ingest', 'the largest one summary', largestEntry);

const analyzed = core.engineAnalyze(
  JSON.stringify({
    ...handles,
    acks: [],
    tin: '',
    includeUnknownTin: false,
    assignedFileWs: {},
    activeWsId: 'default',
    options: { today },
  }),
);
const reply = JSON.parse(analyzed);
const head = reply.analysis;
const analysisId = head.analysisId;
show('analyze', `scope and head (${head.itemCount} items, ${head.lineCount} lines)`, text(analyzed));
for (const key of ['payers', 'baselines', 'promptPayCandidates', 'systemicPatterns', 'itemPayers'])
  show('', `  of it: ${key} (${head[key].length})`, text(JSON.stringify(head[key])));
show('', '  of it: scope', text(JSON.stringify(reply.scope)));

show('itemStats', 'the counters', text(core.engineItemStats(JSON.stringify({ analysisId, states: {} }))));
const queue = core.engineQueuePage(
  JSON.stringify({
    analysisId,
    filter: { type: 'all', payer: 'all', status: 'open', search: '' },
    states: {},
    offset: 0,
    limit: 100,
  }),
);
show('queuePage', '100 rows', text(queue), `of ${JSON.parse(queue).total}`);
const claimsPage = core.engineClaimsPage(
  JSON.stringify({
    analysisId,
    filter: { outcome: 'all', search: '' },
    offset: 0,
    limit: 100,
  }),
);
show('claimsPage', '100 rows', text(claimsPage), `of ${JSON.parse(claimsPage).total}`);
let largestDetail = 0;
for (const row of JSON.parse(claimsPage).rows)
  largestDetail = Math.max(
    largestDetail,
    text(core.engineClaimDetail(JSON.stringify({ analysisId, claimId: row.claimId }))),
  );
show('claimDetail', 'the largest of the first 100 claims', largestDetail);
show('codeTables', 'once per page', text(core.codeTables()));
show(
  'trends',
  'no saved snapshots',
  text(core.engineTrends(JSON.stringify({ analysisId, states: {}, snapshots: [], today }))),
);

const everything = core.enginePaymentsPage(JSON.stringify({ analysisId, tieOutId: null, offset: 0, limit: 1e9 }));
const cards = JSON.parse(everything).rows;
const deposits = cards.map((card, i) => ({
  id: `bcsv:${i}`,
  source: 'CSV',
  fileName: 'bank.csv',
  date: card.paymentDate,
  amount: Math.max(1, card.netAmount),
  trace: card.trace,
  description: 'ERA',
}));
const tie = core.engineTieOut(JSON.stringify({ analysisId, deposits }));
const tieOutId = JSON.parse(tie).tieOutId;
show('tieOut', `counters and unmatched deposits (${deposits.length} given)`, text(tie));
const page = core.enginePaymentsPage(JSON.stringify({ analysisId, tieOutId, offset: 0, limit: 20 }));
show('paymentsPage', '20 cards with their matches', text(page), `of ${cards.length}`);
const whole = core.enginePaymentsPage(JSON.stringify({ analysisId, tieOutId, offset: 0, limit: 1e9 }));
show(
  '(before)',
  `every card with its match in one reply (${cards.length})`,
  text(whole),
  'what the payments view was sent',
);
show('loadStatement', `as read from the page (${deposits.length} deposits)`, text(JSON.stringify({ deposits })));

for (const kind of ['depositCsv', 'iif', 'rawX12']) {
  const file = core.engineExportFile(JSON.stringify({ kind, today }));
  show('exportFile', `${kind} (the file saved)`, file.bytes?.length ?? 0);
}
