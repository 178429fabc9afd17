// Browser flow of the sample data on the built page: the address loads it on
// the payments tab with the walkthrough, step 2 opens a flagged claim's
// drawer, "Exit demo" goes back to the landing page without the address
// parameter, the landing page loads it again, one's own file replaces it
// and the host's menu event brings it back. With SHOTS=<dir> it also
// saves screenshots of the walkthrough there.
//   node tests/browser/demo.mjs
// The functions handed to page.evaluate run in the page.
/* global performance, requestAnimationFrame, requestIdleCallback, setTimeout */

import { Buffer } from 'node:buffer';

import { remitText } from './fixtures.mjs';
import { runBrowserTest, until } from './launch.mjs';

await runBrowserTest(async ({ page, base, check, problems }) => {
  const shots = process.env.SHOTS;
  const card = page.locator('[data-slot="walkthrough"]');
  const heading = () => card.locator('h2').textContent();

  await page.goto(`${base}?demo=1`);
  await until('the walkthrough', () => card.isVisible());
  check(
    'the address loads the sample data on the payments tab',
    /^Payments/.test((await page.getByRole('tab', { selected: true }).textContent()) ?? ''),
  );
  check('the walkthrough starts with step 1 done', (await heading()) === '3-step guided walkthrough · 1 of 3 done');
  check('the banner names demo mode', await page.getByRole('region', { name: 'Demo mode' }).isVisible());
  if (shots) {
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await card.screenshot({ path: `${shots}/walkthrough-${scheme}.png` });
      await page.screenshot({ path: `${shots}/demo-page-${scheme}.png` });
    }
    await page.emulateMedia({ colorScheme: null });
  }

  const drawerText = async () => {
    await page.getByRole('button', { name: /^Step 2 · / }).click();
    await until('the claim drawer', () => drawer.isVisible());
    await until('the raw segments', async () => ((await drawer.textContent()) ?? '').includes('CLP*'));
    const text = (await drawer.textContent()) ?? '';
    await page.keyboard.press('Escape');
    await until('the drawer to close', async () => (await drawer.count()) === 0);
    return text;
  };
  const drawer = page.getByRole('dialog');

  // Step 2 draws the switched tab in the very frame after the click, its
  // data following: the tab's underline and the step's border are there in
  // their final colours at once, not on their way from the old ones. The
  // tab views load in idle time once the page is drawn; the check is of a
  // click that comes after that, as a reader's does.
  await until('the queue view to be loaded', () =>
    page.evaluate(() => performance.getEntriesByType('resource').some((r) => /RecoveryQueueView/.test(r.name))),
  );
  await page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => requestIdleCallback(resolve))));
  const frames = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const step = document.querySelectorAll('[data-slot="walkthrough-step"]')[1];
        step.click();
        const read = () => {
          const tab = document.querySelector('[role="tab"][aria-selected="true"]');
          return {
            tab: tab?.textContent,
            underline: tab && getComputedStyle(tab).borderBottomColor,
            step: getComputedStyle(step).borderColor,
            shell: document.querySelector('[data-slot="recovery-queue"]') !== null,
          };
        };
        requestAnimationFrame(() => {
          const first = read();
          setTimeout(() => resolve({ first, settled: read() }), 1000);
        });
      }),
  );
  check(
    'step 2 draws the queue tab switched in the first frame',
    /^Recovery queue/.test(frames.first.tab ?? '') &&
      frames.first.shell &&
      JSON.stringify(frames.first) === JSON.stringify(frames.settled),
    JSON.stringify(frames),
  );
  await until('the claim drawer', () => drawer.isVisible());
  await page.keyboard.press('Escape');
  await until('the drawer to close', async () => (await drawer.count()) === 0);

  const plain = await drawerText();
  check(
    'step 2 opens the queue behind the claim drawer',
    /^Recovery queue/.test((await page.getByRole('tab', { selected: true }).textContent()) ?? ''),
  );
  const patient = /NM1\*QC\*1\*([A-Z]+)/.exec(plain)?.[1] ?? '';
  await page.getByLabel('Mask patient PHI').check();
  const masked = await drawerText();
  check(
    'with masking on, the drawer shows the raw segments redacted',
    patient !== '' && masked.includes('redacted') && !masked.includes(patient),
    `${patient}: ${masked.slice(0, 120)}`,
  );
  await page.getByLabel('Mask patient PHI').uncheck();
  check('step 2 is counted', (await heading()) === '3-step guided walkthrough · 2 of 3 done');

  await page.getByRole('button', { name: 'Exit demo' }).click();
  await until('the landing page', () => page.locator('[data-slot="landing"]').isVisible());
  check('"Exit demo" removes the address parameter', new URL(page.url()).search === '', page.url());

  await page
    .getByRole('button', { name: /Try the demo/ })
    .first()
    .click();
  await until('the walkthrough again', () => card.isVisible());
  check('the landing page loads the sample data', (await heading()) === '3-step guided walkthrough · 1 of 3 done');
  await page
    .locator('[data-slot="file-picker"]')
    .setInputFiles([{ name: 'mine.835', mimeType: 'text/plain', buffer: Buffer.from(remitText({ claims: 3 })) }]);
  await until('the own file', async () =>
    /^1 ERA file /.test((await page.locator('[data-slot="summary"]').textContent()) ?? ''),
  );
  check(
    "one's own file replaces the sample data and ends demo mode",
    (await page.getByText('Demo data (synthetic)').count()) === 0 && (await card.count()) === 0,
  );
  // The menu's "Load Sample Data", as the host sends it, replaces one's own file.
  await page.evaluate(() => window.__quorvial_emit('quorvial://load-demo', null));
  await until(
    'the sample data from the menu',
    async () =>
      (await card.isVisible()) &&
      /^3 ERA files/.test((await page.locator('[data-slot="summary"]').textContent()) ?? ''),
  ).catch(() => false);
  check(
    'the host event loads the sample data on the payments tab',
    /^3 ERA files/.test((await page.locator('[data-slot="summary"]').textContent()) ?? '') &&
      /^Payments/.test((await page.getByRole('tab', { selected: true }).textContent()) ?? ''),
  );
  check('no console or page errors', problems.length === 0, problems.join(' | '));
});
