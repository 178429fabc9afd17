// Archives, two cases, each read by the page's zip reader (desktop/readers/
// zip.ts with fflate) and by the command line's (zlib):
// - a small zip whose one member inflates to several hundred MiB while its
//   headers declare 1,000 bytes: both must refuse it quickly with flat memory;
// - one honest 835 member of about 190 MiB (`--member-mib`): the command
//   line's `parse` of it, and the engine's reading of it as the page's worker
//   does (inflated into the core, kept as the file's text, a summary out).
// Prints time and peak memory, the honest member's also as a multiple of it.
//   node bench/archive.mjs [--mib 400] [--member-mib 190]
// Needs `npm ci` in desktop/, the native build (quorvial-core, quorvial-corpus),
// the wasm build, and `zip`.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { deflateRawSync } from 'node:zlib';

import { args, bin, here, option, root, wasmModule } from './common.mjs';

const desktop = join(root, 'desktop');

// zip.ts and crc32.ts as modules under bench/corpus, fflate imported from
// the page's packages by its full path (nothing is written among them).
function pageZipModule() {
  const pageRequire = createRequire(join(desktop, 'package.json'));
  const ts = pageRequire('typescript');
  const fflate = pathToFileURL(pageRequire.resolve('fflate')).href;
  const dir = join(here, 'corpus', '.modules');
  mkdirSync(dir, { recursive: true });
  for (const name of ['crc32', 'zip']) {
    const source = readFileSync(join(desktop, 'readers', `${name}.ts`), 'utf8');
    const out = ts.transpileModule(source, {
      compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
    }).outputText;
    writeFileSync(
      join(dir, `${name}.mjs`),
      out.replace(/from 'fflate'/g, `from '${fflate}'`).replace(/from '\.\/crc32'/g, "from './crc32.mjs'"),
    );
  }
  return join(dir, 'zip.mjs');
}

// One stored-header archive around raw deflate data, declaring `declared` bytes.
function zipOf(name, data, declared) {
  const n = Buffer.from(name);
  const local = Buffer.alloc(30 + n.length);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(8, 8);
  local.writeUInt32LE(data.length, 18);
  local.writeUInt32LE(declared, 22);
  local.writeUInt16LE(n.length, 26);
  n.copy(local, 30);
  const central = Buffer.alloc(46 + n.length);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt16LE(8, 10);
  central.writeUInt32LE(data.length, 20);
  central.writeUInt32LE(declared, 24);
  central.writeUInt16LE(n.length, 28);
  n.copy(central, 46);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length, 12);
  end.writeUInt32LE(local.length + data.length, 16);
  return Buffer.concat([local, data, central, end]);
}

// The engine's reading of an archive, as the worker's reader does it: the
// member inflated into a buffer held in the core and read there (or, with a
// core that cannot hold bytes, inflated here and copied in).
if (args[0] === '--engine') {
  const [, moduleFile, archive] = args;
  const { readZip } = await import(pathToFileURL(moduleFile).href);
  const { default: createCore } = await import(pathToFileURL(wasmModule).href);
  const core = await createCore({});
  const bytes = new Uint8Array(readFileSync(archive));
  const base = process.resourceUsage().maxRSS / 1024;
  const started = performance.now();
  const held = new WeakMap();
  const holds = typeof core.engineHoldBytes === 'function';
  const allocate = holds
    ? (size) => {
        const buffer = core.engineHoldBytes(size);
        held.set(buffer.bytes, buffer.held);
        return buffer.bytes;
      }
    : (size) => new Uint8Array(size);
  const { members } = readZip(basename(archive), bytes, 200, { inflated: 0 }, allocate);
  const inflatedMs = performance.now() - started;
  let counter = 0;
  const entries = members.map((member) => {
    const result = held.has(member.bytes)
      ? core.engineIngestHeld(member.name, held.get(member.bytes), counter, true)
      : core.engineIngestFile(member.name, member.bytes, counter, true);
    counter = result.counter;
    return JSON.parse(result.entryJson);
  });
  if (holds) core.engineDropHeld();
  const ms = performance.now() - started;
  const entry = entries[0] ?? {};
  const message = entry.type === '835' ? `${entry.file.claims} claims` : (entry.message ?? entry.type);
  // In MB of 10^6 bytes, as the member's size is given.
  const peakMB = (process.resourceUsage().maxRSS * 1024) / 1e6;
  process.stdout.write(JSON.stringify({ ms, inflatedMs, peakMB, baseMB: (base * 1024) / 1e6, message, holds }));
  process.exit(0);
}

if (args[0] === '--child') {
  const [, moduleFile, archive] = args;
  const { readZip } = await import(pathToFileURL(moduleFile).href);
  const bytes = new Uint8Array(readFileSync(archive));
  const before = process.resourceUsage().maxRSS / 1024;
  const started = performance.now();
  let message = 'read';
  try {
    readZip('bomb.zip', bytes);
  } catch (error) {
    message = error.message;
  }
  const ms = performance.now() - started;
  process.stdout.write(JSON.stringify({ ms, peakMB: process.resourceUsage().maxRSS / 1024, baseMB: before, message }));
  process.exit(0);
}

const mib = Number(option('--mib', '400'));
const memberMib = Number(option('--member-mib', '190'));
const dir = join(here, 'corpus');
mkdirSync(dir, { recursive: true });
const archive = join(dir, `bomb-${mib}mib.zip`);
if (!existsSync(archive)) {
  const data = deflateRawSync(Buffer.alloc(mib * 1024 * 1024), { level: 9 });
  writeFileSync(archive, zipOf('big.835', data, 1000));
}
const kb = (readFileSync(archive).length / 1024).toFixed(0);
console.log(`${archive}: ${kb} KB, one member inflating to ${mib} MiB, declaring 1,000 bytes`);

const page = spawnSync(process.execPath, [fileURLToPath(import.meta.url), '--child', pageZipModule(), archive], {
  encoding: 'utf8',
});
if (page.status === 0 && page.stdout) {
  const r = JSON.parse(page.stdout);
  console.log(
    `  page (fflate)   ${r.ms.toFixed(0).padStart(6)} ms   peak ${r.peakMB.toFixed(0).padStart(5)} MB ` +
      `(${r.baseMB.toFixed(0)} MB before)   ${r.message}`,
  );
} else {
  console.log(`  page (fflate)   failed: ${(page.stderr || 'no output').trim().split('\n').pop()}`);
}

const cli = join(bin, 'quorvial-core');
if (existsSync(cli)) {
  const started = performance.now();
  const run = spawnSync('/usr/bin/time', ['-f', '%M', cli, 'parse', archive], { encoding: 'utf8' });
  const ms = performance.now() - started;
  const peakMB = Number(run.stderr.trim().split('\n').pop()) / 1024;
  const entry = run.status === 0 ? JSON.parse(run.stdout)[0] : { message: run.stderr.trim() };
  console.log(`  cli (zlib)      ${ms.toFixed(0).padStart(6)} ms   peak ${peakMB.toFixed(0).padStart(5)} MB   ${entry.message}`);
} else {
  console.log('  cli (zlib)      not built (cmake --build --preset native --target quorvial-core)');
}

// One honest member of about `memberMib` MiB.
const memberDir = join(dir, `member-${memberMib}mib`);
const member = join(memberDir, 'large.835');
const memberZip = join(memberDir, 'large.zip');
if (!existsSync(memberZip)) {
  const mb = Math.floor((memberMib * 1024 * 1024) / 1e6);
  const made = spawnSync(join(bin, 'quorvial-corpus'), ['--seed', '835', '--large-mb', String(mb), memberDir], {
    stdio: 'inherit',
  });
  if (made.status !== 0) throw new Error('quorvial-corpus failed: build the native preset first');
  const zipped = spawnSync('zip', ['-q', '-j', memberZip, member], { stdio: 'inherit' });
  if (zipped.status !== 0) throw new Error('zip failed (apt-get install zip)');
}
const memberMB = statSync(member).size / 1e6;
const times = (peakMB) => `${(peakMB / memberMB).toFixed(1)}x the member`;
console.log(`\n${memberZip}: ${(statSync(memberZip).size / 1e6).toFixed(1)} MB, one 835 member of ${memberMB.toFixed(1)} MB`);
if (existsSync(cli)) {
  const run = spawnSync('/usr/bin/time', ['-f', '%e %M', cli, 'parse', memberZip], {
    stdio: ['ignore', 'ignore', 'pipe'],
    encoding: 'utf8',
  });
  const [seconds, kb] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
  const peakMB = (kb * 1024) / 1e6;
  console.log(
    `  cli parse       ${(seconds * 1000).toFixed(0).padStart(6)} ms   peak ${peakMB.toFixed(0).padStart(5)} MB ` +
      `(${times(peakMB)})   ${run.status === 0 ? 'read' : `exit ${run.status}`}`,
  );
}
const engine = spawnSync(
  process.execPath,
  ['--max-old-space-size=8192', fileURLToPath(import.meta.url), '--engine', pageZipModule(), memberZip],
  { encoding: 'utf8' },
);
if (engine.status === 0 && engine.stdout) {
  const r = JSON.parse(engine.stdout);
  console.log(
    `  engine          ${r.ms.toFixed(0).padStart(6)} ms   peak ${r.peakMB.toFixed(0).padStart(5)} MB ` +
      `(${times(r.peakMB)}; ${r.baseMB.toFixed(0)} MB before, the archive read)   ${r.message}, ` +
      `${r.inflatedMs.toFixed(0)} ms to inflate${r.holds ? '' : ' (member copied in)'}`,
  );
} else {
  console.log(`  engine          failed: ${(engine.stderr || 'no output').trim().split('\n').pop()}`);
}
