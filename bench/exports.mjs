// Every export of the toolbar and the payments view as the page makes them,
// over a practice-sized corpus, asked of the real engine worker in Debian's
// Chromium through its command map (the worker writes the file, the
// workbook streamed from the core and deflated in its pool of workers; the
// bytes reach the page). Prints, never asserts, per export: milliseconds
// from the request to the bytes on the page (first and median of --runs),
// the output's size, and the renderer's memory (page and workers share its
// process) at its peak during the export above what it held before, against
// the goals: the workbook ≤ 2 s and ≤ 300 MB, every other ≤ 0.5 s and ≤ 3×
// its output. Then the workbook in Node over the wasm core alone: the core's
// writer, fflate's deflate of its parts in one thread, the compressor
// module's deflate of the writer's pieces (each on its own, as the page's
// workers take them) in one thread, and single-threaded native `gzip -6` of
// the same parts, whose half is the workbook's goal too; with the sizes.
//   node bench/exports.mjs [--files 500] [--claims 100] [--seed 1] [--runs 3] [--only page|node] [--kinds a,b] [--core FILE] [DIR]
// Without DIR the corpus is generated (seeded, by quorvial-corpus) under
// bench/corpus/. Needs the native build (for the generator), the wasm core
// and desktop/node_modules.
import { Buffer } from "node:buffer";
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { openBenchPage } from "./benchPage.mjs";
import {
  args,
  deflateModule,
  option,
  practiceCorpus,
  rendererPids,
  rendererRss,
  root,
  wasmModule,
} from "./common.mjs";

const require = createRequire(join(root, "desktop", "package.json"));
const { zipSync } = require("fflate");

const files = Number(option("--files", "500"));
const claims = Number(option("--claims", "100"));
const seed = option("--seed", "1");
const runs = Number(option("--runs", "3"));
// --only page | node: one of the two parts.
const only = option("--only", "");
// --core FILE: another build of the wasm core for the Node part (an older
// one, to compare on the same machine load).
const coreModule = option("--core", wasmModule);
// --kinds a,b: only these exports in the page.
const kindsWanted = option("--kinds", "");
const dir = args[0] ?? practiceCorpus(files, claims, seed);
const names = readdirSync(dir)
  .filter((name) => /\.(835|837|277|999)$/.test(name))
  .sort();

const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
// Each export with its goal in milliseconds.
const allKinds = [
  ["workbook", 2000],
  ["linesCsv", 500],
  ["monthlyReport", 500],
  ["rawX12", 500],
  ["depositCsv", 500],
  ["iif", 500],
  ["deadlines", 500],
];
const pageKinds = kindsWanted ? allKinds.filter(([kind]) => kindsWanted.split(",").includes(kind)) : allKinds;

if (only !== "node") await inThePage();
if (only !== "page") await inNode();

async function inThePage() {
  const { page, base, close } = await openBenchPage(dir);
  try {
    const loaded = await page.evaluate(
      (list) => window.benchLoad(list),
      names.map((name) => `${base}corpus/${name}`),
    );
    console.log(
      `corpus: ${loaded.files} files, ${loaded.claims} claims, ${loaded.items} work items; read and analysed in ${loaded.ms} ms`,
    );
    const pids = rendererPids();

    for (const [kind, goalMs] of pageKinds) {
      const times = [];
      let size = 0;
      let worst = 0;
      for (let run = 0; run < runs; run++) {
        // The memory before, then sampled every 2 ms while the export runs.
        await new Promise((resolve) => setTimeout(resolve, 200));
        const before = rendererRss(pids);
        let peak = before;
        const sampler = setInterval(() => {
          peak = Math.max(peak, rendererRss(pids));
        }, 2);
        const result = await page.evaluate((k) => window.benchExport(k), kind);
        clearInterval(sampler);
        peak = Math.max(peak, rendererRss(pids));
        times.push(result.ms);
        size = result.bytes;
        worst = Math.max(worst, peak - before);
        console.log(
          `${kind.padEnd(9)} run ${run + 1}: ${result.ms.toFixed(0).padStart(6)} ms   ${mb(result.bytes).padStart(9)} ` +
            `(${result.name})   renderer peak +${mb(peak - before)} over ${mb(before)}`,
        );
      }
      const sorted = [...times].sort((a, b) => a - b);
      console.log(
        `${kind.padEnd(9)} first ${times[0].toFixed(0)} ms, median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms ` +
          `(goal ≤ ${goalMs} ms); output ${mb(size)}, worst memory above the start ${mb(worst)} = ` +
          `${(worst / size).toFixed(1)}× the output (goal ${kind === "workbook" ? "≤ 300 MB" : "≤ 3×"})`,
      );
    }
    // The views while the workbook builds: a page of the queue and of the
    // claims asked a moment after the export started (goal ≤ 100 ms each).
    for (let run = 0; run < runs; run++) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      const during = await page.evaluate(async () => {
        const started = performance.now();
        const exported = window.benchExport("workbook");
        await new Promise((resolve) => setTimeout(resolve, 400));
        const queue = await window.benchEngineOnly("queue", "");
        const claims = await window.benchEngineOnly("claims", "");
        const asked = performance.now() - started;
        const file = await exported;
        return { queue, claims, asked, total: file.ms };
      });
      console.log(
        `views during the workbook run ${run + 1}: queue page ${during.queue.toFixed(0)} ms, claims page ` +
          `${during.claims.toFixed(0)} ms (goal ≤ 100 ms each; asked 400 ms into a ${during.total.toFixed(0)} ms export)`,
      );
    }
  } finally {
    await close();
  }
}

// The parts of the workbook's time, in Node: the core's writer handing its
// pieces over (copied, as the engine worker does), fflate's level-6 zip of
// the whole parts in one thread (as the page zipped them before), and
// native gzip -6 of the same bytes in one thread.
async function inNode() {
  const { default: createCore } = await import(pathToFileURL(coreModule).href);
  const core = await createCore({});
  const handles = { remits: [], submissions: [] };
  let counter = 0;
  for (const name of names) {
    const read = core.engineIngestFile(name, new Uint8Array(readFileSync(join(dir, name))), counter, false);
    counter = read.counter;
    const entry = JSON.parse(read.entryJson);
    if (entry.type === "835" && handles.remits.length < 500) handles.remits.push(entry.file.handle);
    if (entry.type === "837") handles.submissions.push(entry.file.handle);
  }
  const reply = JSON.parse(
    core.engineAnalyze(
      JSON.stringify({
        ...handles,
        acks: [],
        tin: "",
        includeUnknownTin: false,
        assignedFileWs: {},
        activeWsId: "default",
        options: { today: new Date().toISOString().slice(0, 10) },
      }),
    ),
  );
  const analysisId = reply.analysis.analysisId;
  const { default: createDeflate } = await import(pathToFileURL(deflateModule).href);
  const deflater = await createDeflate({});
  // One piece through the module as a deflate worker does it: copied in, deflated, copied out.
  const deflatePiece = (bytes) => {
    const input = deflater._deflate_input(bytes.length) >>> 0;
    deflater.HEAPU8.set(bytes, input);
    const size = deflater._deflate_piece(bytes.length, 0) >>> 0;
    const output = deflater._deflate_output() >>> 0;
    return deflater.HEAPU8.slice(output, output + size);
  };
  for (let run = 0; run < runs; run++) {
    const parts = [];
    const t0 = performance.now();
    core.engineBeginWorkbook(JSON.stringify({ kind: "workbook", analysisId, now: new Date().toISOString() }));
    const sink = {
      part: (path) => parts.push({ path, pieces: [] }),
      bytes: (view) => parts.at(-1).pieces.push(view.slice()),
      progress: () => {},
    };
    while (core.engineStepWorkbook(sink));
    const t1 = performance.now();
    const whole = parts.map(({ path, pieces }) => ({ path, bytes: Buffer.concat(pieces) }));
    const partBytes = whole.reduce((n, p) => n + p.bytes.length, 0);
    const t2 = performance.now();
    const zippable = {};
    for (const part of whole) zippable[part.path] = [part.bytes, { level: 6 }];
    const size = zipSync(zippable).byteLength;
    const t3 = performance.now();
    let ours = 0;
    for (const part of parts) for (const piece of part.pieces) ours += deflatePiece(piece).length;
    const t4 = performance.now();
    let gzipMs = 0;
    let gzipSize = 0;
    for (const part of whole) {
      const started = performance.now();
      const done = spawnSync("gzip", ["-6", "-c", "-n"], { input: part.bytes, maxBuffer: 1 << 30 });
      gzipMs += performance.now() - started;
      if (done.status !== 0) throw new Error("gzip failed");
      // Without gzip's 10-byte header and 8-byte trailer: the raw deflate.
      gzipSize += done.stdout.length - 18;
    }
    console.log(
      `node workbook run ${run + 1}: core writer (pieces handed over) ${(t1 - t0).toFixed(0).padStart(6)} ms, ` +
        `fflate zip of ${mb(partBytes)} in one thread ${(t3 - t2).toFixed(0).padStart(6)} ms (${mb(size)}), ` +
        `compressor module in one thread ${(t4 - t3).toFixed(0).padStart(6)} ms (${mb(ours)}, ` +
        `${((ours / gzipSize - 1) * 100).toFixed(1)}% against gzip -6's ${mb(gzipSize)}), ` +
        `native gzip -6 in one thread ${gzipMs.toFixed(0).padStart(6)} ms → the workbook's goal ≤ ${(gzipMs / 2).toFixed(0)} ms`,
    );
  }
}
