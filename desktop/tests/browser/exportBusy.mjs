// The toolbar while an export builds, on the built page over the sample
// data: the host's save is held, so the workbook's run stays open; two quick
// presses of its button give one file; meanwhile the button is busy
// (aria-busy, disabled, its spinner) and past half a second the line names
// the workbook; the Claims tab is opened then and the time to its first rows
// printed (not asserted). A refused save shows the host's reason beside the
// toolbar, which the next export clears.
// With SHOTS=<dir> it saves the busy toolbar and the failure at 1280×800 and
// 1920×1080 in both schemes.
//   node tests/browser/exportBusy.mjs   (needs dist/)
import { openSampleData, runBrowserTest, shotsAtBothSizes, until } from './launch.mjs';

await runBrowserTest(async ({ page, base, check, problems }) => {
  await page.addInitScript(() => {
    // Saves wait for window.__release(); a set window.__refuse is the host's refusal.
    window.__saved = [];
    window.__refuse = null;
    const held = [];
    window.__release = () => held.splice(0).forEach((go) => go());
    const inner = window.fetch;
    window.fetch = async (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      if (url === 'quorvial://localhost/ipc/save_export') {
        window.__saved.push(init.headers['x-file-name']);
        if (window.__refuse) return new Response(window.__refuse, { status: 400 });
        await new Promise((go) => held.push(go));
        return new Response('null', { headers: { 'content-type': 'application/json' } });
      }
      return inner(input, init);
    };
  });
  await openSampleData(page, base);
  const toolbar = page.locator('[data-slot="toolbar"]');
  const workbook = toolbar.getByRole('button', { name: 'Excel (6 tabs)', exact: true });
  const saved = () => page.evaluate(() => window.__saved.length);

  // Two presses in one go: the second lands while the first builds.
  await workbook.evaluate((button) => {
    button.click();
    button.click();
  });
  await until('the workbook to reach the host', async () => (await saved()) === 1, 30000);
  check(
    'the building button is busy and disabled',
    (await workbook.getAttribute('aria-busy')) === 'true' && (await workbook.isDisabled()),
  );
  check('its spinner turns', (await workbook.locator('svg.animate-spin').count()) === 1);
  const line = page.locator('[data-slot="export-building"]');
  await until('the line naming the build', async () => (await line.count()) === 1, 5000).catch(() => undefined);
  check(
    'past half a second the line names the workbook',
    (await line.textContent()) === 'Building the Excel workbook…',
  );
  check(
    'the line shows the share the engine reported: all built, the host saving',
    (await page
      .locator('[data-slot="export-progress"]')
      .getAttribute('aria-valuenow')
      .catch(() => null)) === '100',
  );
  await workbook.click({ force: true }).catch(() => undefined);

  // The views answer meanwhile.
  const asked = Date.now();
  await page.getByRole('tab', { name: /^Claims/ }).click();
  await page.locator('[data-slot="claim-row"]').first().waitFor({ timeout: 30000 });
  console.log(
    `     the Claims tab showed its first rows ${Date.now() - asked} ms after it was opened during the export`,
  );
  await page.getByRole('tab', { name: /^Recovery queue/ }).click();

  if (process.env.SHOTS) await shotsAtBothSizes(page, process.env.SHOTS, 'export-busy', { settle: 600 });

  await page.evaluate(() => window.__release());
  await until('the workbook to end', async () => (await workbook.getAttribute('aria-busy')) === null, 30000);
  check('two quick presses and one while it built saved one file', (await saved()) === 1, String(await saved()));
  check('a saved export leaves no line', (await page.locator('[data-slot="export-status"]').count()) === 0);

  // A refused save: its reason beside the toolbar, until the next export.
  await page.evaluate(() => (window.__refuse = 'The disk is full.'));
  await workbook.click();
  const failure = page.locator('[data-slot="toolbar"] [data-slot="export-failure"]');
  await until('the failure', async () => (await failure.count()) === 1, 30000);
  check(
    "a refused save shows the host's reason beside the toolbar",
    (await failure.textContent()) === 'The file could not be saved: The disk is full.',
  );
  if (process.env.SHOTS) await shotsAtBothSizes(page, process.env.SHOTS, 'export-failure', { settle: 600 });
  await page.evaluate(() => (window.__refuse = null));
  await workbook.click();
  await until('the failure to clear', async () => (await failure.count()) === 0, 30000);
  await page.evaluate(() => window.__release());
  check('the next export clears the failure', (await failure.count()) === 0);

  const others = problems.filter((p) => !p.includes('save failed') && !p.includes('status of 400'));
  check('no other console or page errors', others.length === 0, others.join(' | '));
});
