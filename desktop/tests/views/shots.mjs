// Screenshots of the recovery views on their own (the harness beside this
// file), in both schemes and two window sizes, for looking at while
// building: node tests/views/shots.mjs [outDir]. Uses Debian's Chromium.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { createServer } from 'vite';

import { launchChromium } from '../browser/chromium.mjs';

const desktop = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const out = process.argv[2] ?? join(tmpdir(), 'quorvial-view-shots');
mkdirSync(out, { recursive: true });
const server = await createServer({
  root: desktop,
  logLevel: 'warn',
  server: { host: '127.0.0.1', port: 0 },
  // Dependencies found late would reload the page under the screenshot.
  optimizeDeps: { entries: ['tests/views/index.html'] },
});
await server.listen();
const base = server.resolvedUrls.local[0];
const userData = mkdtempSync(join(tmpdir(), 'quorvial-chromium-'));
const context = await launchChromium(userData);
try {
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  const sizes = (process.env.SIZES ?? '1280x800').split(',');
  const views = (process.env.VIEWS ?? 'dashboard,queue,claims,drawer,codes').split(',');
  for (const size of sizes) {
    const [width, height] = size.split('x').map(Number);
    await page.setViewportSize({ width, height });
    for (const scheme of ['light', 'dark']) {
      for (const view of views) {
        await page.goto(`${base}tests/views/index.html?view=${view}&scheme=${scheme}`);
        await page.waitForSelector('[data-slot]', { timeout: 20000 });
        if (view === 'queue') {
          await page.locator('[data-slot="queue-row"]').first().click();
          await page.locator('[data-slot="queue-detail"]').waitFor();
        }
        if (view === 'drawer') await page.getByRole('dialog').waitFor();
        await page.waitForTimeout(300);
        const file = join(out, `${view}-${scheme}-${size}.png`);
        await page.screenshot({ path: file, fullPage: process.env.FULL === '1' });
        console.log(file);
      }
    }
  }
} finally {
  await context.close();
  await server.close();
  rmSync(userData, { recursive: true, force: true });
}
