// Archive limits: a small zip whose one member inflates to several hundred
// MiB while its headers declare 1,000 bytes, read by the page's zip reader
// (desktop/readers/zip.ts with fflate) and by the command line's (zlib).
// Both must refuse it quickly with flat memory. Prints time and peak memory.
//   node bench/archive.mjs [--mib 400]
// Needs `npm ci` in desktop/ and the native build (for quorvial-core).
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { deflateRawSync } from 'node:zlib';

import { args, bin, here, option, root } from './common.mjs';

const desktop = join(root, 'desktop');

// zip.ts as a module beside fflate, so that its import resolves.
function pageZipModule() {
  const ts = createRequire(join(desktop, 'package.json'))('typescript');
  const source = readFileSync(join(desktop, 'readers', 'zip.ts'), 'utf8');
  const out = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  }).outputText;
  const dir = join(desktop, 'node_modules', '.cache');
  mkdirSync(dir, { recursive: true });
  const file = join(dir, 'quorvial-bench-zip.mjs');
  writeFileSync(file, out);
  return file;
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
