// What the page benchmarks share: the production build of the views'
// benchmark page (desktop/tests/views/bench.html) with the corpus beside it,
// served by `vite preview` on 127.0.0.1 and opened in Debian's Chromium.
import { mkdtempSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { root } from './common.mjs';

const desktop = join(root, 'desktop');
const require = createRequire(join(desktop, 'package.json'));
const { build, preview } = await import(require.resolve('vite'));
const { launchChromium } = await import(join(desktop, 'tests', 'browser', 'chromium.mjs'));

/**
 * Builds and serves the benchmark page with `corpus` under corpus/, opens it;
 * `page` is loaded, `base` the server's address, `close()` ends it all.
 */
export async function openBenchPage(corpus) {
  const out = mkdtempSync(join(tmpdir(), 'quorvial-bench-page-'));
  await build({
    root: desktop,
    logLevel: 'warn',
    build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(desktop, 'tests', 'views', 'bench.html') } },
  });
  symlinkSync(corpus, join(out, 'corpus'));
  const server = await preview({
    root: desktop,
    logLevel: 'warn',
    build: { outDir: out },
    preview: { host: '127.0.0.1', port: 0 },
  });
  const base = server.resolvedUrls.local[0];
  const userData = mkdtempSync(join(tmpdir(), 'quorvial-chromium-'));
  const context = await launchChromium(userData, { viewport: { width: 1280, height: 800 } });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(`${base}tests/views/bench.html`);
  await page.waitForFunction(() => typeof window.benchLoad === 'function');
  const close = async () => {
    await context.close();
    await new Promise((resolve) => server.httpServer.close(resolve));
    rmSync(userData, { recursive: true, force: true });
    rmSync(out, { recursive: true, force: true });
  };
  return { page, base, close };
}

/** The X12 files of a corpus folder, in name order. */
export function corpusNames(dir) {
  return readdirSync(dir)
    .filter((name) => /\.(835|837|277|999)$/.test(name))
    .sort();
}

/** Median and worst of a list of milliseconds. */
export function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0).padStart(5)} ms   worst ${sorted.at(-1).toFixed(0).padStart(5)} ms`;
}
