// What the browser tests share: the built page served by `vite preview` on
// 127.0.0.1 under the desktop host's content-security policy, Debian's
// Chromium driven by playwright-core (never a downloaded browser), a stand-in
// for the host's commands, and a list of checks that sets the exit code.
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { setTimeout } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { preview } from 'vite';

import { launchChromium } from './chromium.mjs';

export const desktop = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const dist = join(desktop, 'dist');

/** Waits until `test` holds, polling every 50 ms; throws naming `what` after `timeout` ms. */
export async function until(what, test, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await test()) return true;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await setTimeout(50);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * The checks of one test script: `check` reports one and remembers it,
 * `finish` prints the count and ends the process, non-zero when one failed.
 */
export function checkList() {
  const results = [];
  const check = (name, ok, detail = '') => {
    results.push({ name, ok });
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` — ${detail}` : ''}`);
  };
  const finish = () => {
    const failed = results.filter((r) => !r.ok).length;
    console.log(`${results.length - failed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  };
  return { check, finish };
}

/**
 * An init script for the page: the host's commands exist only in the
 * desktop program, so here a host with an empty queue answers them.
 */
export function answerHostCommands() {
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    if (url.startsWith('quorvial://localhost/ipc/')) {
      const body = url.endsWith('/take_incoming') ? '[]' : 'null';
      return Promise.resolve(new Response(body, { headers: { 'content-type': 'application/json' } }));
    }
    return realFetch(input, init);
  };
}

/** The policy of the desktop host, with the digest of the page's inline script. */
export function hostPolicy() {
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  const hashes = inline.map((text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`);
  return [
    "base-uri 'self'",
    'connect-src quorvial://localhost/ipc/',
    "default-src 'self'",
    "font-src 'self' data:",
    "frame-src 'none'",
    "img-src 'self' data: blob:",
    "object-src 'none'",
    `script-src 'self' 'wasm-unsafe-eval' ${hashes.join(' ')}`,
    "style-src 'self' 'unsafe-inline'",
    "worker-src 'self' blob:",
  ].join('; ');
}

/** `vite preview` of dist/ on a free port of 127.0.0.1, sending the host's policy. */
export async function servePage() {
  const port = await freePort();
  const server = await preview({
    root: desktop,
    logLevel: 'warn',
    preview: {
      host: '127.0.0.1',
      port,
      strictPort: true,
      open: false,
      headers: { 'Content-Security-Policy': hostPolicy() },
    },
  });
  return { server, base: `http://127.0.0.1:${port}/` };
}

/** Chromium with a fresh profile at 1280×800; `problems` collects console errors and page errors. */
export async function openBrowser(userData) {
  const context = await launchChromium(userData, { viewport: { width: 1280, height: 800 } });
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  return { context, page, problems };
}

/**
 * Saves screenshots of the page as it is now at 1280×800 and 1920×1080, in
 * the light and the dark scheme, as `<dir>/<name>-<width>-<scheme>.png`;
 * `settle` ms are left for the colour transitions to end. The page is left
 * at 1280×800 with the system's scheme.
 */
export async function shotsAtBothSizes(page, dir, name, { fullPage = false, settle = 1000 } = {}) {
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await page.setViewportSize({ width, height });
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForTimeout(settle);
      await page.screenshot({ path: join(dir, `${name}-${width}-${scheme}.png`), fullPage });
    }
  }
  await page.emulateMedia({ colorScheme: null });
  await page.setViewportSize({ width: 1280, height: 800 });
}

/**
 * The toolbar's action `name`, ready to press: its button on the bar, or,
 * when the bar has moved it into the "More" menu, its item in the opened
 * menu. Waits until one of them is there.
 */
export async function toolbarAction(page, name, timeout = 30000) {
  const button = page.locator('[data-slot="toolbar"]').getByRole('button', { name, exact: true });
  const item = page.getByRole('menuitem', { name, exact: true });
  const more = page.locator('[data-slot="toolbar-more"]');
  let found = null;
  await until(
    `the toolbar to offer "${name}"`,
    async () => {
      if (await button.isVisible()) found = button;
      else if ((await more.count()) > 0) {
        if ((await more.getAttribute('aria-expanded')) !== 'true') await more.click();
        if (await item.isVisible()) found = item;
        else await page.keyboard.press('Escape');
      }
      return found !== null;
    },
    timeout,
  );
  return found;
}

/** Opens the sample data (`?demo=1`) and waits until its three remittances are read. */
export async function openSampleData(page, base) {
  await page.goto(`${base}?demo=1`);
  await until(
    'the sample data',
    async () => /^3 ERA files/.test((await page.locator('[data-slot="summary"]').textContent()) ?? ''),
    30000,
  );
}

/**
 * Runs `body` with a page of the built program and reports the checks it
 * makes; exits non-zero when one fails. `problems` collects console errors,
 * page errors and policy violations.
 */
export async function runBrowserTest(body) {
  if (!existsSync(join(dist, 'index.html'))) {
    console.error('desktop/dist is not built; run `npm run build` first.');
    process.exit(2);
  }
  const { check, finish } = checkList();
  const { server, base } = await servePage();
  const userData = mkdtempSync(join(tmpdir(), 'quorvial-chromium-'));
  let context;
  try {
    const opened = await openBrowser(userData);
    context = opened.context;
    const { page, problems } = opened;
    await page.addInitScript(answerHostCommands);
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (event) => {
        console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
      });
    });
    await body({ context, page, base, check, problems });
  } catch (error) {
    check('the browser test ran', false, error instanceof Error ? (error.stack ?? error.message) : String(error));
  } finally {
    await context?.close().catch(() => undefined);
    await new Promise((resolve) => server.httpServer.close(resolve));
    rmSync(userData, { recursive: true, force: true });
  }
  finish();
}
