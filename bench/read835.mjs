// Reading a large 835: the WebAssembly core (its whole ParseEntry as JSON,
// and the engine's reading, which keeps the records and answers a summary),
// the native core (core_bench on the same file), and two npm X12 parsers,
// side by side. Prints MB/s, peak memory and our speed as a ratio to each peer.
//   node bench/read835.mjs [--mb 50] [--seed 835] [--runs 3] [FILE...]
// Without files it generates (seeded) one 835 with "~" and one with line
// feeds under bench/corpus/. Needs the native and wasm builds.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { args, bin, here, option, wasmModule } from './common.mjs';


// One measurement in a child process of its own, so peak memory is its own.
async function measure(parser, file, runs) {
  const bytes = readFileSync(file);
  const mb = bytes.length / 1e6;
  let run;
  let engineMemory = () => ({});
  if (parser === 'quorvial (wasm)') {
    const { default: createCore } = await import(pathToFileURL(wasmModule).href);
    const core = await createCore({});
    const input = new Uint8Array(bytes);
    run = () => JSON.parse(core.readFile(basename(file), input, 0).entryJson);
  } else if (parser === 'quorvial engine') {
    // The engine worker's reading: the file kept in the core, a summary out.
    const { default: createCore } = await import(pathToFileURL(wasmModule).href);
    const core = await createCore({});
    const input = new Uint8Array(bytes);
    run = () => {
      core.engineClear();
      return JSON.parse(core.engineIngestFile(basename(file), input, 0, false).entryJson);
    };
    // The engine's own memory beside the process's: its linear memory (the
    // most it has held, never given back) and what the file's records hold
    // once read.
    engineMemory = () => {
      if (!core.coreMemory) return {};
      const { memoryBytes, inUseBytes } = core.coreMemory();
      return { engineMB: memoryBytes / 2 ** 20, heldMB: inUseBytes / 2 ** 20 };
    };
  } else if (parser === 'node-x12') {
    const { X12Parser } = createRequire(import.meta.url)('node-x12');
    run = () => new X12Parser().parse(new TextDecoder().decode(bytes));
  } else if (parser === 'x12-parser') {
    const { X12parser } = await import('x12-parser');
    const { Readable } = await import('node:stream');
    run = () =>
      new Promise((resolve, reject) => {
        // Every segment kept, as the other readers keep theirs.
        const segments = [];
        Readable.from([bytes])
          .pipe(new X12parser())
          .on('data', (s) => segments.push(s))
          .on('end', () => resolve(segments))
          .on('error', reject);
      });
  } else {
    throw new Error(`unknown parser ${parser}`);
  }
  await run(); // warm-up
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const started = performance.now();
    await run();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  const ms = times[Math.floor(times.length / 2)];
  return { mbps: mb / (ms / 1000), ms, peakMB: process.resourceUsage().maxRSS / 1024, ...engineMemory() };
}

function nativeMeasure(file, benchmark = 'BM_ReadFileToJson/0') {
  const result = spawnSync(
    join(bin, 'core_bench'),
    [`--benchmark_filter=${benchmark}`, '--benchmark_format=json', '--benchmark_min_time=1'],
    { env: { ...process.env, QUORVIAL_BENCH_FILE: file }, encoding: 'utf8', maxBuffer: 1 << 26 },
  );
  if (result.status !== 0) return { error: (result.stderr || 'core_bench failed').trim().split('\n').pop() };
  const bench = JSON.parse(result.stdout).benchmarks[0];
  return { mbps: bench.bytes_per_second / 1e6, ms: bench.real_time, peakMB: bench.peakRssMB };
}

if (args[0] === '--child') {
  const [, parser, file, runs] = args;
  try {
    process.stdout.write(JSON.stringify(await measure(parser, file, Number(runs))));
  } catch (error) {
    process.stdout.write(JSON.stringify({ error: String(error?.message ?? error).split('\n')[0] }));
  }
  process.exit(0);
}

const mb = Number(option('--mb', '50'));
const seed = option('--seed', '835');
const runs = Number(option('--runs', '3'));
let files = args;
if (files.length === 0) {
  const dir = join(here, 'corpus');
  mkdirSync(dir, { recursive: true });
  files = [];
  for (const [label, extra] of [['tilde', []], ['lines', ['--line-feeds']]]) {
    const out = join(dir, `large-${mb}mb-${label}`);
    const file = join(out, 'large.835');
    if (!existsSync(file)) {
      const made = spawnSync(join(bin, 'quorvial-corpus'), ['--seed', seed, '--large-mb', String(mb), ...extra, out], {
        stdio: 'inherit',
      });
      if (made.status !== 0) throw new Error('quorvial-corpus failed: build the native preset first');
    }
    files.push(file);
  }
}

const peers = ['node-x12', 'x12-parser'];
for (const file of files) {
  const size = (statSync(file).size / 1e6).toFixed(1);
  console.log(`\n${file} (${size} MB)`);
  const rows = {
    'native records': nativeMeasure(file, 'BM_Parse835/0'),
    'quorvial (native)': nativeMeasure(file),
  };
  for (const parser of ['quorvial (wasm)', 'quorvial engine', ...peers]) {
    const child = spawnSync(process.execPath, ['--max-old-space-size=8192', fileURLToPath(import.meta.url), '--child', parser, file, String(runs)], {
      encoding: 'utf8',
      maxBuffer: 1 << 26,
    });
    rows[parser] = child.status === 0 && child.stdout ? JSON.parse(child.stdout) : { error: (child.stderr || 'failed').trim().split('\n').pop() };
  }
  const ours = rows['quorvial (wasm)'];
  const engine = rows['quorvial engine'];
  const fileMb = statSync(file).size / 1e6;
  for (const [parser, r] of Object.entries(rows)) {
    if (r.error) {
      console.log(`  ${parser.padEnd(18)} failed: ${r.error}`);
      continue;
    }
    // Peak memory also as a multiple of the file, the figure the goals name.
    let line = `  ${parser.padEnd(18)} ${r.mbps.toFixed(1).padStart(8)} MB/s ${r.ms.toFixed(0).padStart(8)} ms   peak ${r.peakMB.toFixed(0).padStart(6)} MB (${(r.peakMB / fileMb).toFixed(1)}x the file)`;
    if (r.engineMB !== undefined)
      line += `   engine ${r.engineMB.toFixed(0)} MB (${(r.engineMB / fileMb).toFixed(1)}x), records ${r.heldMB.toFixed(0)} MB`;
    if (peers.includes(parser)) {
      if (ours && !ours.error) line += `   wasm core ${(ours.mbps / r.mbps).toFixed(2)}x its speed`;
      if (engine && !engine.error) line += `, engine ${(engine.mbps / r.mbps).toFixed(2)}x`;
    }
    console.log(line);
  }
}
