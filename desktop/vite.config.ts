/// <reference types="vitest/config" />
import tailwindcss from '@tailwindcss/vite';
import { readFileSync } from 'node:fs';
import { defineConfig, type Plugin } from 'vite';

// The core's module glue carries its binary inline, about 3 MB of script. A
// realm given a module another realm compiled (the page, from the engine
// worker) needs only the glue: imported with `?glue`, the module comes
// without its binary, and evaluating it costs the page's thread a fraction.
const binaryPrefix = 'data:application/octet-stream;base64,';
function coreGlue(): Plugin {
  return {
    name: 'core-glue',
    enforce: 'pre',
    load(id) {
      const [file, query] = id.split('?');
      if (query !== 'glue' || file === undefined || !file.endsWith('.mjs')) return null;
      const code = readFileSync(file, 'utf8');
      const at = code.indexOf(`"${binaryPrefix}`, code.indexOf('wasmBinaryFile='));
      const end = at < 0 ? -1 : code.indexOf('"', at + 1);
      if (end < 0) this.error(`${file} holds no inline binary to leave out`);
      return `${code.slice(0, at + 1)}${binaryPrefix}${code.slice(end)}`;
    },
  };
}

// The host embeds dist/ and serves it under its own scheme, so every
// address in the build is relative.
export default defineConfig({
  base: './',
  plugins: [coreGlue(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // The colour tokens use light-dark(), which follows the meta "color-scheme";
    // lowering it for older engines would tie it to a CSS property instead.
    cssTarget: ['chrome123', 'safari17.5', 'firefox120'],
    // The page may load nothing but its own files; keep the core inside them.
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    // No <link rel="modulepreload"> per chunk: a chunk's imports are read
    // from the chunk itself. Adding the links for every lazy view at once
    // held the page's thread for tens of milliseconds after the first paint.
    modulePreload: false,
  },
  worker: { format: 'es', plugins: () => [coreGlue()] },
  server: { port: 1420, strictPort: true },
  test: {
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'tests/browser/**'],
    setupFiles: ['./tests/preloadCore.ts'],
    // The suites run beside native builds on shared machines; a slow
    // machine must not turn a passing test into a time-out.
    testTimeout: 30_000,
  },
});
