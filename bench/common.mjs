// What the Node benchmarks share: where the builds are, and the command
// line (options are taken out of `args`, leaving the rest in order).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = dirname(fileURLToPath(import.meta.url));
export const root = dirname(here);
export const bin = join(root, 'build', 'native', 'bin');
export const wasmModule = join(root, 'desktop', 'core', 'build', 'quorvial-core.mjs');

export const args = process.argv.slice(2);
export const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
};
