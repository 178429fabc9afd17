// Browser test of the built page: Debian's Chromium (driven by
// playwright-core, which never downloads a browser) loads dist/ from
// `vite preview` on 127.0.0.1 under the same content-security policy as the
// desktop host sends, with a stand-in host answering the page's commands.
// The workbench's flows are driven as a user would: the landing page, the
// file picker, masking, workspaces, dragging, the colour scheme from the
// first paint and files delivered by the host. Exits non-zero on any failure.
// The functions handed to page.evaluate run in the page.
/* global requestAnimationFrame */
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { desktop, runBrowserTest, toolbarAction } from './launch.mjs';

const fixtures = join(desktop, '..', 'core', 'readers', 'tests', 'fixtures', '835');
const balanced = readFileSync(join(fixtures, 'balanced.835'));
const unreadable = 'Not recognized as an 835, 837, 277CA, 999 or CSV file.';

await runBrowserTest(async ({ page, base, check, problems }) => {
  await page.addInitScript((balancedText) => {
    // A stand-in for the desktop host: its queue holds what the test puts
    // into window.__queue, read once each, and every other command answers
    // null. An event is sent the way the host sends it. Each file read gets
    // one more trailing line end, so no two are alike byte for byte (a file
    // loaded again is not read twice).
    window.__queue = [];
    let reads = 0;
    const realFetch = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      if (url.startsWith('quorvial://localhost/ipc/')) {
        const command = decodeURIComponent(url.slice('quorvial://localhost/ipc/'.length));
        if (command === 'take_incoming') {
          const taken = window.__queue.map(({ path, name, source }) => ({ path, name, source }));
          return Promise.resolve(
            new Response(JSON.stringify(taken), { headers: { 'content-type': 'application/json' } }),
          );
        }
        if (command === 'read_incoming') {
          const { path } = JSON.parse(init.body);
          const found = window.__queue.find((record) => record.path === path);
          window.__queue = window.__queue.filter((record) => record !== found);
          const bytes = new TextEncoder().encode(found?.text ?? balancedText + '\n'.repeat(reads++));
          return Promise.resolve(new Response(bytes, { headers: { 'content-type': 'application/octet-stream' } }));
        }
        return Promise.resolve(new Response('null', { headers: { 'content-type': 'application/json' } }));
      }
      return realFetch(input, init);
    };
  }, balanced.toString('utf8'));

  const text = async (selector) => (await page.locator(selector).first().textContent({ timeout: 15000 })) ?? '';
  const summary = () => text('[data-slot="summary"]');

  // The landing page.
  await page.goto(`${base}index.html`);
  await page.locator('[data-slot="landing"]').waitFor({ timeout: 15000 });
  check('the operating system is set on the root', (await page.locator('html').getAttribute('data-os')) === 'linux');
  const landing = (await page.locator('[data-slot="landing"]').innerText()).replace(/\s+/g, ' ');
  for (const wanted of [
    'Files never leave this computer',
    'Drop your 835 ERAs. Files stay on this computer.',
    'BPR02 = ΣCLP04 − ΣPLB',
    'Drag & drop your 835 files here',
    'or click to choose files',
    'Audit my 835 files',
    'Up to 500 files per drop',
    '.835 · .837 · 277CA · 999 · PM CSV · .zip',
    '0 bytes uploaded',
    'No files handy?',
    'Import folder (up to 500 ERAs)',
    'Tie out every EFT',
    'Verify it yourself: turn off Wi-Fi, then drop a file.',
  ])
    check(`the landing page reads "${wanted}"`, landing.includes(wanted));
  check(
    'the header shows the upload badge',
    (await text('[data-slot="upload-badge"]')) === '● 0 bytes of file data uploaded',
  );

  // Dragging over the landing page changes the drop zone; no overlay.
  const drag = await page.evaluateHandle(() => {
    const data = new DataTransfer();
    data.items.add(new File(['x'], 'x.835'));
    return data;
  });
  await page.dispatchEvent('[data-slot="drop-zone"]', 'dragover', { dataTransfer: drag });
  check(
    'a drag over the landing page shows "Release to parse locally"',
    (await text('[data-slot="drop-zone"]')).includes('Release to parse locally') &&
      (await page.locator('[data-slot="drop-overlay"]').count()) === 0,
  );
  await page.dispatchEvent('[data-slot="workbench"]', 'dragleave', { dataTransfer: drag });
  check('leaving the window ends the drag state', (await text('[data-slot="drop-zone"]')).includes('Drag & drop'));

  // The page loads its other views' modules when it is first idle; the badge
  // would count those if the files came first, so the pick waits for them.
  await page.waitForFunction(
    () => {
      const count = window.performance.getEntriesByType('resource').length;
      const seen = (window.__resourcesSeen ??= { count: -1, at: 0 });
      if (seen.count !== count) Object.assign(seen, { count, at: window.performance.now() });
      return window.performance.now() - seen.at > 500;
    },
    undefined,
    { timeout: 10000, polling: 50 },
  );

  // Files through the picker: a good 835 beside an unreadable file.
  await page.setInputFiles('[data-slot="file-picker"]', [
    { name: 'balanced.835', mimeType: 'text/plain', buffer: balanced },
    { name: 'bad.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') },
  ]);
  await page.locator('[data-slot="toolbar"], [data-slot="parse-errors"]').first().waitFor({ timeout: 20000 });
  await page.locator('[data-slot="tab"]').first().waitFor({ timeout: 20000 });
  check(
    'the summary line counts the file',
    /^1 ERA file · 1 payments · 2 claims · \d+ ms$/.test(await summary()),
    await summary(),
  );
  const errors = await page.locator('[data-slot="parse-error"]').allInnerTexts();
  check('a bad file gets its line', errors.includes(`bad.txt: ${unreadable}`), errors.join(' | '));
  const tabs = await page.getByRole('tab').allInnerTexts();
  check(
    'the eight tabs in order',
    tabs.length === 8 &&
      tabs[0] === 'Dashboard' &&
      /^Recovery queue \(\d+\)$/.test(tabs[1]) &&
      tabs[7] === 'Settings & vault',
    tabs.join(' | '),
  );
  check(
    'the network badge counts nothing since the load',
    (await text('[data-slot="network-badge"]')) === 'Network since load: 0 requests · 0 B',
  );

  // Dragging over the loaded view shows the overlay.
  await page.dispatchEvent('[data-slot="workbench"]', 'dragover', { dataTransfer: drag });
  check(
    'a drag over the loaded view shows the overlay',
    (await text('[data-slot="drop-overlay"]')) === 'Drop files to parse locally',
  );
  await page.dispatchEvent('[data-slot="workbench"]', 'drop', { dataTransfer: drag });
  check('a drop ends the overlay', (await page.locator('[data-slot="drop-overlay"]').count()) === 0);

  // Isolating the payee's TIN; masking shows it as a token.
  const isolate = page.getByRole('button', { name: '+ Isolate TIN 123456789' });
  check('the isolate button offers the payee TIN', await isolate.isVisible());
  await isolate.click();
  await page.locator('[data-slot="scope-notice"]').waitFor();
  check(
    'the scope notice names the new workspace',
    (await text('[data-slot="scope-text"]')).startsWith('Isolated to SUNRISE CLINIC (TIN 123456789):'),
    await text('[data-slot="scope-text"]'),
  );
  check('the isolate button is gone', (await page.getByRole('button', { name: /Isolate TIN/ }).count()) === 0);
  await page.getByRole('checkbox', { name: 'Mask patient PHI' }).check();
  await toolbarAction(page, 'Raw X12 (redacted)');
  await page.keyboard.press('Escape');
  await page.waitForFunction(
    () => !document.querySelector('[data-slot="scope-text"]')?.textContent?.includes('123456789'),
  );
  const masked = await text('[data-slot="scope-text"]');
  check('masking shows the workspace TIN as a token', /\(TIN PAYEE-\d+\)/.test(masked), masked);
  await page.getByRole('checkbox', { name: 'Mask patient PHI' }).uncheck();
  await toolbarAction(page, 'Raw X12');
  await page.keyboard.press('Escape');
  check('masking off shows the TIN again', (await text('[data-slot="scope-text"]')).includes('(TIN 123456789)'));

  // A workspace whose TIN no file has: the no-match card.
  await page.getByRole('combobox', { name: 'Client workspace' }).selectOption('default');
  await page.locator('[data-slot="tab"]').first().waitFor();
  check('back on the default workspace the tabs return', (await page.getByRole('tab').count()) === 8);
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.locator('[data-slot="landing"]').waitFor();
  check('"Clear all" brings the landing page back', true);

  // A batch from the host: the notice, and the files read.
  await page.goto(`${base}index.html`);
  await page.locator('[data-slot="landing"]').waitFor();
  await page.evaluate(() => {
    window.__queue.push(
      ...['a', 'b', 'c', 'd', 'e'].map((n) => ({ path: `/inbox/${n}.835`, name: `${n}.835`, source: 'watch' })),
    );
    window.__quorvial_emit('quorvial://incoming', null);
  });
  await page.locator('[data-slot="incoming-notice"]').waitFor({ timeout: 10000 });
  check(
    'a watch-folder batch shows its notice',
    (await text('[data-slot="incoming-notice"]')) ===
      '5 new files imported from your watch folder: a.835, b.835, c.835…',
  );
  await page.locator('[data-slot="summary"]').waitFor({ timeout: 20000 });
  check(
    'the batch is read and analysed',
    (await summary()).startsWith('5 ERA files · 5 payments · 10 claims'),
    await summary(),
  );

  // A stored choice reaches the first paint through the inline script, which the policy admits by its digest.
  await page.evaluate(() => localStorage.setItem('color-scheme', 'dark'));
  await page.goto(`${base}index.html`);
  const firstPaint = await page.evaluate(() => [
    document.querySelector('meta[name="color-scheme"]').getAttribute('content'),
    getComputedStyle(document.body).backgroundColor,
  ]);
  check('a stored dark scheme is applied before the page script runs', firstPaint[0] === 'dark', String(firstPaint[0]));
  check('the dark tokens apply', firstPaint[1] === 'rgb(11, 17, 32)', firstPaint[1]);
  await page.locator('[data-slot="landing"]').waitFor();
  // The kit's buttons fade their colours on hover; a scheme change must not
  // fade them: the frame after the click already draws the light colour.
  const recoloured = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const button = document.querySelector('[data-slot="landing"] [data-slot="button"]');
        const before = getComputedStyle(button).color;
        document.querySelector('button[aria-label="Switch to light theme"]').click();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve([before, getComputedStyle(button).color])));
      }),
  );
  check(
    'a scheme change recolours the buttons at once',
    recoloured[0] === 'rgb(6, 16, 31)' && recoloured[1] === 'rgb(255, 255, 255)',
    recoloured.join(' → '),
  );
  check(
    'the header toggle goes back to light and the system choice',
    (await page.evaluate(() => localStorage.getItem('color-scheme'))) === null &&
      (await page.locator('meta[name="color-scheme"]').getAttribute('content')) === 'light dark',
  );

  check('no errors and no policy violations', problems.length === 0, problems.join(' | '));
});
