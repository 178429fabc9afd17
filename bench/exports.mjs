// The toolbar's two big exports as the page makes them: the workbook and the
// remittance CSV of a practice-sized corpus, asked of the real engine worker
// in Debian's Chromium through its command map (the worker writes the file
// and zips the workbook's parts; the bytes reach the page). Prints, never
// asserts, per export: milliseconds from the request to the bytes on the
// page (first and median of --runs), the output's size, and the renderer's
// memory (page and worker share its process) at its peak during the export
// above what it held before, against the goal: each ≤ 2 s, memory ≤ 3× the
// output. Then the same exports in Node over the wasm core alone, split
// into the core's writer and the zipping, to show where the time goes.
//   node bench/exports.mjs [--files 500] [--claims 100] [--seed 1] [--runs 3] [--only page|node] [--core FILE] [DIR]
// Without DIR the corpus is generated (seeded, by quorvial-corpus) under
// bench/corpus/. Needs the native build (for the generator), the wasm core
// and desktop/node_modules.
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { openBenchPage } from "./benchPage.mjs";
import {
  args,
  option,
  practiceCorpus,
  rendererPids,
  rendererRss,
  root,
  wasmModule,
} from "./common.mjs";

const require = createRequire(join(root, "desktop", "package.json"));
const { deflate, deflateSync, zipSync } = require("fflate");

const files = Number(option("--files", "500"));
const claims = Number(option("--claims", "100"));
const seed = option("--seed", "1");
const runs = Number(option("--runs", "3"));
// --only page | node: one of the two parts.
const only = option("--only", "");
// --core FILE: another build of the wasm core for the Node part (an older
// one, to compare on the same machine load).
const coreModule = option("--core", wasmModule);
const dir = args[0] ?? practiceCorpus(files, claims, seed);
const names = readdirSync(dir)
  .filter((name) => /\.(835|837|277|999)$/.test(name))
  .sort();

const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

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

    for (const kind of ["workbook", "linesCsv"]) {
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
          `(goal ≤ 2000 ms); output ${mb(size)}, worst memory above the start ${mb(worst)} = ` +
          `${(worst / size).toFixed(1)}× the output (goal ≤ 3×)`,
      );
    }
  } finally {
    await close();
  }
}

// The parts of the time, in Node: the core's writer (to its text or parts
// on this side of the boundary) and fflate's zip at level 6, as the worker
// runs them one after the other.
async function inNode() {
  const { default: createCore } = await import(pathToFileURL(coreModule).href);
  const core = await createCore({});
  const handles = { remits: [], submissions: [] };
  let counter = 0;
  for (const name of names) {
    const read = core.engineIngestFile(
      name,
      new Uint8Array(readFileSync(join(dir, name))),
      counter,
    );
    counter = read.counter;
    const entry = JSON.parse(read.entryJson);
    if (entry.type === "835" && handles.remits.length < 500)
      handles.remits.push(entry.file.handle);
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
  for (const kind of ["workbook", "linesCsv"]) {
    for (let run = 0; run < runs; run++) {
      const t0 = performance.now();
      const file = core.engineExportFile(
        JSON.stringify({ kind, analysisId, now: new Date().toISOString() }),
      );
      const t1 = performance.now();
      let size = file.bytes?.byteLength ?? 0;
      let partBytes = 0;
      if (file.parts) {
        const zippable = {};
        for (const part of file.parts) {
          zippable[part.path] = [part.bytes, { level: 6 }];
          partBytes += part.bytes.byteLength;
        }
        size = zipSync(zippable).byteLength;
      }
      const t2 = performance.now();
      // What deflating the large parts at once on threads would give (the worker
      // zips in one thread today; the archive around them is a few kilobytes).
      if (file.parts)
        await Promise.all(
          file.parts.map((part) =>
            part.bytes.byteLength < 160_000
              ? deflateSync(part.bytes, { level: 6 })
              : new Promise((resolve, reject) =>
                  deflate(
                    part.bytes,
                    { level: 6, consume: true },
                    (error, out) => (error ? reject(error) : resolve(out)),
                  ),
                ),
          ),
        );
      const t3 = performance.now();
      console.log(
        `node ${kind.padEnd(9)} run ${run + 1}: core writer ${(t1 - t0).toFixed(0).padStart(6)} ms` +
          (file.parts
            ? `, zip of ${mb(partBytes)} of parts ${(t2 - t1).toFixed(0).padStart(6)} ms in one thread,` +
              ` ${(t3 - t2).toFixed(0).padStart(6)} ms deflated on threads`
            : "") +
          `   ${mb(size)}`,
      );
    }
  }
}
