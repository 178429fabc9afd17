// What the Node benchmarks share: where the builds are, and the command
// line (options are taken out of `args`, leaving the rest in order).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = dirname(fileURLToPath(import.meta.url));
export const root = dirname(here);
export const bin = join(root, 'build', 'native', 'bin');
// QUORVIAL_WASM names another build of the module, to compare two builds
// back to back on the same machine state.
export const wasmModule = process.env.QUORVIAL_WASM || join(root, 'desktop', 'core', 'build', 'quorvial-core.mjs');
// The deflate workers' module, the core's compressor alone.
export const deflateModule = join(root, 'desktop', 'core', 'build', 'quorvial-deflate.mjs');

export const args = process.argv.slice(2);
export const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
};

/**
 * The seeded practice corpus under bench/corpus/, made by quorvial-corpus
 * the first time it is asked for; returns its folder.
 */
export function practiceCorpus(files, claims, seed) {
  const dir = join(here, 'corpus', `analysis-${files}x${claims}-seed${seed}`);
  if (!existsSync(join(dir, `remit-${String(files).padStart(4, '0')}.835`))) {
    mkdirSync(dirname(dir), { recursive: true });
    const made = spawnSync(
      join(bin, 'quorvial-corpus'),
      ['--seed', seed, '--files', String(files), '--claims', String(claims), dir],
      { stdio: 'inherit' },
    );
    if (made.status !== 0) throw new Error('quorvial-corpus failed: build the native preset first');
  }
  return dir;
}

function parentOf(pid) {
  try {
    // The field after the command's closing parenthesis and the state letter.
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.split(' ')[1] ?? '0';
  } catch {
    return '0';
  }
}

/**
 * The process ids of Chromium's renderers (the page and its workers); with
 * `userData`, only those of the browser started with that profile folder
 * (other Chromiums on a shared machine are not counted).
 */
export function rendererPids(userData) {
  const commands = new Map();
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      commands.set(pid, readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    } catch {
      // the process ended meanwhile
    }
  }
  const ours = (pid) => {
    for (let at = pid, depth = 0; at !== '0' && at !== '1' && depth < 16; at = parentOf(at), depth++)
      if (commands.get(at)?.includes(`--user-data-dir=${userData}`)) return true;
    return false;
  };
  return [...commands.entries()]
    .filter(([, cmd]) => cmd.includes('chromium') && cmd.includes('--type=renderer'))
    .map(([pid]) => pid)
    .filter((pid) => userData === undefined || ours(pid));
}

/** The resident memory of these processes together, in bytes. */
export function rendererRss(pids = rendererPids()) {
  let kb = 0;
  for (const pid of pids) {
    try {
      kb += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
    } catch {
      // the process ended meanwhile
    }
  }
  return kb * 1024;
}
