// The analysis in the WebAssembly core, as the page runs it: every file of a
// practice-sized corpus registered through the bindings (its text crossing
// the boundary), one scope of all of it, then the first analysis and
// re-analyses after settings changes, each including JSON.parse of the
// result's head on this side. Reading the lines and claim matches (what a
// view that needs them adds, once per analysis) is timed on its own. Prints
// milliseconds, the WebAssembly heap and the process's memory. Target: a re-analysis within 1.5 s, memory under 2 GB.
//   node [--expose-gc] bench/analysis.mjs [--files 500] [--claims 100] [--seed 1] [--runs 3] [--core FILE] [--engine] [DIR]
// Without DIR the corpus is generated (seeded, by quorvial-corpus) under
// bench/corpus/. Needs the native build (for the generator) and the wasm build.
// The native figures of the same work: core_bench --benchmark_filter=Analysis
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { args, option, practiceCorpus, wasmModule } from './common.mjs';


const files = Number(option('--files', '500'));
const claims = Number(option('--claims', '100'));
const seed = option('--seed', '1');
const runs = Number(option('--runs', '3'));
// Another build of the core, to compare two builds on one machine state.
const coreModule = option('--core', wasmModule);
// With --engine only the engine's road is timed (the page module's whole
// results are the older road, and take long on a loaded machine).
const engineOnly = args.includes('--engine');
if (engineOnly) args.splice(args.indexOf('--engine'), 1);
const dir = args[0] ?? practiceCorpus(files, claims, seed);

const mb = (bytes) => (bytes / 1048576).toFixed(0).padStart(6) + ' MB';
const ms = (value) => value.toFixed(0).padStart(7) + ' ms';

const { default: createCore } = await import(pathToFileURL(coreModule).href);
const core = await createCore({});
const heapBytes = () => core.HEAPU8?.length ?? core.wasmMemory?.buffer.byteLength ?? NaN;
// With --expose-gc the figures are taken after a collection, so they show
// what stays (the page keeps one result), not the garbage of earlier runs.
const memory = () => {
  globalThis.gc?.();
  const usage = process.memoryUsage();
  return `wasm heap ${mb(heapBytes())}   rss ${mb(usage.rss)}   js heap ${mb(usage.heapUsed)}   peak rss ${mb(process.resourceUsage().maxRSS * 1024)}`;
};

// The files as the page has them: decoded text, read before the clock starts.
const names = readdirSync(dir).sort();
const texts = [];
let bytes = 0;
for (const name of names) {
  const kind = name.endsWith('.835') ? '835' : name.endsWith('.837') ? '837' : null;
  if (!kind) continue;
  const text = readFileSync(join(dir, name), 'utf8');
  bytes += Buffer.byteLength(text);
  texts.push({ name, kind, text });
}
const remitCount = texts.filter((t) => t.kind === '835').length;
console.log(`${dir}: ${remitCount} remittance files, ${texts.length - remitCount} claim files, ${(bytes / 1e6).toFixed(1)} MB`);
console.log(`  loaded module          ${memory()}`);

const today = '2026-12-16';
// Settings changes the user makes between analyses: the files stay registered.
const changes = [
  ['minSamples 3', { minSamples: 3 }],
  ['a fee schedule row', { feeSchedule: [{ id: 'f1', payerPattern: '*', procedure: '99213', allowedCents: 9000 }] }],
  ['ghostDays 45', { ghostDays: 45 }],
];

// CPU time of this process, which a loaded machine stretches less than the clock.
const cpuMs = (since) => {
  const used = process.cpuUsage(since);
  return (used.user + used.system) / 1000;
};
let started;
if (!engineOnly) {
  started = performance.now();
  const remitHandles = [];
  const subHandles = [];
  let counter = 0;
  for (const { name, kind, text } of texts) {
    const id = (kind === '835' ? 'r' : 's') + ++counter;
    if (kind === '835') remitHandles.push(core.addRemitText(text, name, id, Buffer.byteLength(text)));
    else subHandles.push(core.addSubmissionText(text, name, id));
  }
  const registerMs = performance.now() - started;
  console.log(`  register ${ms(registerMs)}   ${memory()}`);

  started = performance.now();
  const scope = JSON.parse(core.filterByWorkspace(remitHandles, subHandles, '', '{}'));
  console.log(`  scope    ${ms(performance.now() - started)}`);

  function analyze(settings) {
    const t0 = performance.now();
    const text = core.analyzeRemits(scope.scopeHandle, JSON.stringify({ today, ...settings }), []);
    const t1 = performance.now();
    const result = JSON.parse(text);
    const t2 = performance.now();
    return { total: t2 - t0, core: t1 - t0, parse: t2 - t1, json: text.length, result };
  }

  function show(label, r) {
    console.log(
      `  ${label.padEnd(30)} ${ms(r.total)}  (core + boundary ${ms(r.core)}, JSON.parse ${ms(r.parse)})   ` +
        `${(r.json / 1e6).toFixed(1)} MB of JSON, ${r.result.items.length} items`,
    );
  }

  // The parts a view reads when it first needs them.
  function readParts(result) {
    const t0 = performance.now();
    const lines = core.analysisLines();
    const matches = core.analysisClaimMatches();
    const t1 = performance.now();
    result.lines = JSON.parse(lines);
    result.claimMatches = JSON.parse(matches);
    const t2 = performance.now();
    console.log(
      `  ${'then lines and claim matches'.padEnd(30)} ${ms(t2 - t0)}  (core + boundary ${ms(t1 - t0)}, JSON.parse ${ms(t2 - t1)})   ` +
        `${((lines.length + matches.length) / 1e6).toFixed(1)} MB of JSON, ${result.lines.length} lines`,
    );
  }

  const first = analyze({});
  show('first analysis', first);
  readParts(first.result);
  console.log(`  ${''.padEnd(30)} ${memory()}`);

  const times = [];
  for (let run = 0; run < runs; ++run)
    for (const [label, settings] of changes) {
      const r = analyze(settings);
      times.push(r.total);
      if (run === 0) show(`re-analysis, ${label}`, r);
      if (run === 0 && label === changes[0][0]) readParts(r.result);
    }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const worst = times[times.length - 1];
  console.log(`  re-analysis over ${times.length} runs: median ${ms(median).trim()}, worst ${ms(worst).trim()} (target 1500 ms)`);
  console.log(`  ${''.padEnd(30)} ${memory()}`);
  // The page's memory: the WebAssembly heap (it never shrinks) and the one
  // parsed result it keeps, lines included; the process's peak also counts
  // Node and garbage.
  let kept = analyze({}).result;
  kept.lines = JSON.parse(core.analysisLines());
  kept.claimMatches = JSON.parse(core.analysisClaimMatches());
  globalThis.gc?.();
  const page = heapBytes() + process.memoryUsage().heapUsed;
  const peak = process.resourceUsage().maxRSS * 1024;
  console.log(`  memory target 2048 MB: wasm heap + JS heap with one result ${mb(page).trim()} (${page / 1048576 < 2048 ? 'met' : 'missed'}), process peak rss ${mb(peak).trim()}`);
  kept = null;
}

// The same corpus through the engine, as its worker runs it: the files go in
// as bytes and are read once, kept in the core; the page gets small
// summaries, the analysis head, and pages of 100 rows. Targets: a
// re-analysis within 0.5 s, a page for a new filter or search within 50 ms.
core.engineClear();
globalThis.gc?.();
console.log('\nengine');
const inputs = names
  .filter((name) => name.endsWith('.835') || name.endsWith('.837'))
  .map((name) => ({ name, bytes: new Uint8Array(readFileSync(join(dir, name))) }));
started = performance.now();
const handles = { remits: [], submissions: [] };
let fileCounter = 0;
for (const { name, bytes: data } of inputs) {
  const read = core.engineIngestFile(name, data, fileCounter, false);
  fileCounter = read.counter;
  const entry = JSON.parse(read.entryJson);
  (entry.type === '835' ? handles.remits : handles.submissions).push(entry.file.handle);
}
console.log(`  read ${inputs.length} files once        ${ms(performance.now() - started)}   ${memory()}`);

const request = (settings, tin = '') =>
  JSON.stringify({ ...handles, acks: [], tin, includeUnknownTin: false, assignedFileWs: {}, activeWsId: 'default', options: { today, ...settings } });
// The analysis, then the queue's and claims list's rows that the worker
// builds right after it, before it takes the next request.
function engineAnalyze(settings, tin = '') {
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const reply = JSON.parse(core.engineAnalyze(request(settings, tin)));
  const t1 = performance.now();
  const c1 = process.cpuUsage();
  core.enginePrepareViews(reply.analysis.analysisId);
  return { ms: t1 - t0, cpu: cpuMs(c0), viewsMs: performance.now() - t1, viewsCpu: cpuMs(c1), head: reply.analysis };
}
let head = engineAnalyze({});
console.log(
  `  first analysis summary          ${ms(head.ms)} (cpu ${ms(head.cpu).trim()}), then the views' rows ${ms(head.viewsMs).trim()} (cpu ${ms(head.viewsCpu).trim()})   ` +
    `${head.head.itemCount} items, ${head.head.lineCount} lines`,
);
const again = { ms: [], cpu: [], viewsMs: [], viewsCpu: [] };
for (let run = 0; run < runs; ++run)
  for (const [, settings] of changes) {
    head = engineAnalyze(settings);
    for (const key of Object.keys(again)) again[key].push(head[key]);
  }
const medianOf = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const worstOf = (list) => Math.max(...list);
console.log(
  `  re-analysis over ${again.ms.length} runs: median ${ms(medianOf(again.ms)).trim()}, worst ${ms(worstOf(again.ms)).trim()}, ` +
    `cpu median ${ms(medianOf(again.cpu)).trim()} (target 500 ms)`,
);
console.log(
  `  then the views' rows:       median ${ms(medianOf(again.viewsMs)).trim()}, worst ${ms(worstOf(again.viewsMs)).trim()}, cpu median ${ms(medianOf(again.viewsCpu)).trim()}`,
);

// A workspace change: the scope of one TIN (the corpus's payee), then all
// of it again; every payment stays in, so the scope is new but its records
// are the same.
const tinOf = (() => {
  const text = readFileSync(join(dir, names.find((name) => name.endsWith('.835'))), 'latin1');
  return /REF\*TJ\*([^~*]+)/.exec(text)?.[1] ?? '';
})();
const scopes = { ms: [], cpu: [], viewsMs: [], viewsCpu: [] };
for (let run = 0; run < runs * 2; ++run) {
  head = engineAnalyze({}, run % 2 === 0 ? tinOf : '');
  for (const key of Object.keys(scopes)) scopes[key].push(head[key]);
}
console.log(
  `  workspace change over ${scopes.ms.length} runs: median ${ms(medianOf(scopes.ms)).trim()}, worst ${ms(worstOf(scopes.ms)).trim()}, ` +
    `cpu median ${ms(medianOf(scopes.cpu)).trim()}; then the views' rows median ${ms(medianOf(scopes.viewsMs)).trim()} (target 300 ms in all)`,
);

function timedPage(call, args) {
  const t0 = performance.now();
  const page = JSON.parse(call(JSON.stringify(args)));
  return { ms: performance.now() - t0, page };
}
const queueArgs = (filter) => ({
  analysisId: head.head.analysisId,
  filter: { type: 'all', payer: 'all', status: 'open', search: '', ...filter },
  states: {},
  offset: 0,
  limit: 100,
});
const claimArgs = (filter) => ({ analysisId: head.head.analysisId, filter: { outcome: 'all', search: '', ...filter }, offset: 0, limit: 100 });
const firstPages = [
  ['queue, first page after the analysis', timedPage((a) => core.engineQueuePage(a), queueArgs({}))],
  ['claims, first page after the analysis', timedPage((a) => core.engineClaimsPage(a), claimArgs({}))],
];
for (const [label, r] of firstPages) console.log(`  ${label.padEnd(40)} ${ms(r.ms)}   ${r.page.total} rows listed`);
const pages = [
  ['queue, type filter', (i) => timedPage((a) => core.engineQueuePage(a), queueArgs({ type: ['denial', 'underpayment', 'plb', 'all'][i % 4] }))],
  ['queue, search', (i) => timedPage((a) => core.engineQueuePage(a), queueArgs({ search: ['co-45', '99213', 'pcn', 'zz'][i % 4] }))],
  ['claims, search', (i) => timedPage((a) => core.engineClaimsPage(a), claimArgs({ search: ['smith', '99214', 'aetna', 'zz'][i % 4] }))],
  ['claims, outcome filter', (i) => timedPage((a) => core.engineClaimsPage(a), claimArgs({ outcome: ['denial', 'paid', 'cob', 'all'][i % 4] }))],
];
for (const [label, page] of pages) {
  const t = Array.from({ length: 20 }, (_, i) => page(i).ms).sort((a, b) => a - b);
  console.log(`  ${`${label}, 100 rows`.padEnd(40)} median ${ms(t[10]).trim()}, worst ${ms(t[19]).trim()} (target 50 ms)`);
}
console.log(`  ${''.padEnd(40)} ${memory()}`);

// The payments view: the tie-out against a statement with a deposit for
// nine payments in ten, then pages of cards with their matches from the
// top, the middle and the end of the list. Target: a page within 50 ms.
const everyCard = JSON.parse(
  core.enginePaymentsPage(
    JSON.stringify({
      analysisId: head.head.analysisId,
      tieOutId: null,
      offset: 0,
      limit: 1e9,
    }),
  ),
);
const deposits = everyCard.rows
  .filter((_, i) => i % 10 !== 9)
  .map((card, i) => ({
    id: `bcsv:${i}`,
    source: 'CSV',
    fileName: 'bank.csv',
    date: card.paymentDate,
    amount: Math.max(1, card.netAmount),
    trace: i % 3 === 0 ? '' : card.trace,
    description: 'ERA',
  }));
started = performance.now();
const tie = JSON.parse(core.engineTieOut(JSON.stringify({ analysisId: head.head.analysisId, deposits })));
console.log(
  `  tie-out of ${everyCard.total} payments against ${deposits.length} deposits ${ms(performance.now() - started)}   ` +
    `${tie.matchedCount} matched, ${tie.missingDepositCount} without a deposit`,
);
for (const limit of [20, 100]) {
  const t = Array.from({ length: 21 }, (_, i) => {
    const offset = Math.max(0, Math.floor(((everyCard.total - limit) * (i % 3)) / 2));
    return timedPage((a) => core.enginePaymentsPage(a), {
      analysisId: head.head.analysisId,
      tieOutId: tie.tieOutId,
      offset,
      limit,
    }).ms;
  }).sort((a, b) => a - b);
  console.log(
    `  ${`payments, ${limit} cards with matches`.padEnd(40)} median ${ms(t[10]).trim()}, worst ${ms(t[20]).trim()} (target 50 ms)`,
  );
}
