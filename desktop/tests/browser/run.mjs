// Browser test of the built page: Debian's Chromium (driven by
// playwright-core, which never downloads a browser) loads dist/ from
// `vite preview` on 127.0.0.1 under the same content-security policy as the
// desktop host sends, and the core must answer both on the page and in its
// worker. Exits non-zero on any failure.
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { preview } from 'vite';

import { launchChromium } from './chromium.mjs';

const desktop = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const dist = join(desktop, 'dist');

if (!existsSync(join(dist, 'index.html'))) {
  console.error('desktop/dist is not built; run `npm run build` first.');
  process.exit(2);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The policy of the desktop host, with the digest of the page's one inline script.
function policy() {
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

const results = [];
function check(name, ok, detail = '') {
  results.push({ name, ok });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` — ${detail}` : ''}`);
}

const port = await freePort();
const server = await preview({
  root: desktop,
  logLevel: 'warn',
  preview: { host: '127.0.0.1', port, strictPort: true, open: false, headers: { 'Content-Security-Policy': policy() } },
});
const userData = mkdtempSync(join(tmpdir(), 'quorvial-chromium-'));
let context;
try {
  context = await launchChromium(userData);
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.addInitScript(() => {
    // The host's commands exist only in the desktop program: here a host
    // with an empty queue answers them, so the page's startup drain of the
    // incoming files goes as it would with nothing to deliver.
    const realFetch = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      if (url.startsWith('quorvial://localhost/ipc/')) {
        const body = url.endsWith('/take_incoming') ? '[]' : 'null';
        return Promise.resolve(new Response(body, { headers: { 'content-type': 'application/json' } }));
      }
      return realFetch(input, init);
    };
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });

  const base = `http://127.0.0.1:${port}/`;
  await page.goto(`${base}index.html`);
  const pageLine = page.getByTestId('core-page');
  const workerLine = page.getByTestId('core-worker');
  await workerLine.and(page.locator('[data-state="ok"], [data-state="failed"]')).waitFor({ timeout: 15000 });
  const expected = '3 segments, $1,234.56';
  const pageText = (await pageLine.textContent()) ?? '';
  const workerText = (await workerLine.textContent()) ?? '';
  check('the core answers on the page', pageText.endsWith(expected), pageText);
  check('the core answers in the worker', workerText.endsWith(expected), workerText);
  check('the operating system is set on the root', (await page.locator('html').getAttribute('data-os')) === 'linux');

  // A stored choice reaches the first paint through the inline script, which the policy admits by its digest.
  await page.evaluate(() => localStorage.setItem('color-scheme', 'dark'));
  await page.goto(`${base}index.html?demo=1`);
  await pageLine.waitFor();
  const scheme = await page.locator('meta[name="color-scheme"]').getAttribute('content');
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  check('a stored dark scheme is applied by the inline script', scheme === 'dark', String(scheme));
  check('the dark tokens apply', background === 'rgb(11, 17, 32)', background);
  check('?demo=1 reaches the root view', await page.getByText('Sample data requested.').isVisible());

  check('no errors and no policy violations', problems.length === 0, problems.join(' | '));
} catch (error) {
  check('the browser test ran', false, error instanceof Error ? (error.stack ?? error.message) : String(error));
} finally {
  await context?.close().catch(() => undefined);
  await new Promise((resolve) => server.httpServer.close(resolve));
  rmSync(userData, { recursive: true, force: true });
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
