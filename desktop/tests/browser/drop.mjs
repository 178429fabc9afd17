// Browser test of a month's drop on the built page: 600 files picked at once
// (300 ERAs and their 837s from the seeded corpus generator) are all read,
// in intakes of at most 200, under a progress bar that counts the files
// read; picked again, the loaded ones give one line that counts them; a
// folder of 250 files from the host is read whole; a pick of 837s alone
// shows no false "Balanced ✓"; and an archive of 40 is read whole.
//   node tests/browser/drop.mjs   (needs build/native/bin/quorvial-corpus and zip)
/* global MutationObserver */
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { desktop, runBrowserTest } from './launch.mjs';

const generator = join(desktop, '..', 'build', 'native', 'bin', 'quorvial-corpus');
if (!existsSync(generator)) {
  console.error('build/native/bin/quorvial-corpus is missing; build the native preset first.');
  process.exit(2);
}
const corpus = mkdtempSync(join(tmpdir(), 'quorvial-drop-'));
// The test ends the process when it has finished its checks.
process.on('exit', () => rmSync(corpus, { recursive: true, force: true }));
execFileSync(generator, ['--seed', '7', '--files', '300', '--claims', '8', corpus]);
const named = (ext) =>
  readdirSync(corpus)
    .filter((name) => name.endsWith(ext))
    .sort()
    .map((name) => join(corpus, name));
const remits = named('.835');
const claims = named('.837');

await runBrowserTest(async ({ page, base, check, problems }) => {
  // Every state of the progress card, as the page shows it.
  await page.addInitScript(() => {
    window.__progress = [];
    new MutationObserver(() => {
      const bar = document.querySelector('[data-slot="intake-progress"] [role="progressbar"]');
      if (!bar) return;
      const line = document.querySelector('[data-slot="intake-progress-line"]')?.textContent ?? '';
      const seen = `${line}|${bar.getAttribute('aria-valuenow')}|${bar.getAttribute('aria-valuemax')}`;
      if (window.__progress.at(-1) !== seen) window.__progress.push(seen);
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  // A stand-in host whose queue holds what the test puts into window.__queue,
  // each file readable once.
  await page.addInitScript(() => {
    window.__queue = [];
    const before = window.fetch;
    window.fetch = (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      const json = (value) => new Response(JSON.stringify(value), { headers: { 'content-type': 'application/json' } });
      if (url.endsWith('/ipc/take_incoming'))
        return Promise.resolve(json(window.__queue.map(({ path, name, source }) => ({ path, name, source }))));
      if (url.endsWith('/ipc/read_incoming')) {
        const { path } = JSON.parse(init.body);
        const found = window.__queue.find((record) => record.path === path);
        window.__queue = window.__queue.filter((record) => record !== found);
        if (!found) return Promise.resolve(new Response('not allowed', { status: 500 }));
        return Promise.resolve(new Response(new TextEncoder().encode(found.text)));
      }
      return before(input, init);
    };
  });
  // Waits for the dashboard of the files read, once the progress has cleared.
  const analysed = (prefix) =>
    page.waitForFunction(
      (text) =>
        document.querySelector('[data-slot="summary"]')?.textContent?.startsWith(text) &&
        document.querySelector('[data-slot="tab"]') &&
        !document.querySelector('[data-slot="intake-progress"]'),
      prefix,
      { timeout: 120000, polling: 50 },
    );
  const summary = () => page.locator('[data-slot="summary"]').first().textContent();

  await page.goto(`${base}index.html`);
  await page.locator('[data-slot="landing"]').waitFor({ timeout: 15000 });
  const files = remits.flatMap((remit, at) => [remit, claims[at]]);
  check('the corpus holds 300 ERAs and their 837s', remits.length === 300 && claims.length === 300);
  await page.setInputFiles('[data-slot="file-picker"]', files);
  await analysed('300 ERA files');
  const line = (await summary()) ?? '';
  check(
    'all 600 files are read: 300 ERA files and 300 payments',
    line.startsWith('300 ERA files · 300 payments'),
    line,
  );
  check('and the 837s with them', /· [\d,]+ submitted/.test(line), line);
  const seen = await page.evaluate(() => window.__progress);
  const reading = seen.filter((s) => s.startsWith('Reading '));
  check(
    'the progress bar counts the 600 files while they are read',
    reading.length > 0 && reading.every((s) => /^Reading [\d,]+ of 600 files…\|\d+\|600$/.test(s)),
    seen.join(' / '),
  );
  check(
    'its count only grows',
    reading.every((s, i) => i === 0 || Number(s.split('|')[1]) >= Number(reading[i - 1]?.split('|')[1])),
    seen.join(' / '),
  );
  check(
    'and moves within an intake, not only when one ends',
    reading.some((s) => Number(s.split('|')[1]) % 200 !== 0),
    seen.join(' / '),
  );
  check('nothing is left unread', (await page.locator('[data-slot="parse-errors"]').count()) === 0);
  const tieOut = (await page.locator('[data-slot="tie-out"] [data-slot="kpi-value"]').textContent()) ?? '';
  check('the ERAs tie out', tieOut === 'Balanced ✓' || / off$/.test(tieOut), tieOut);

  // The first 250 of them picked again: one line counts them, their names open under it.
  await page.setInputFiles('[data-slot="file-picker"]', files.slice(0, 250));
  const notes = page.locator('[data-slot="parse-notes"] [data-slot="parse-error"]');
  await notes.first().waitFor({ timeout: 60000 });
  await analysed('300 ERA files');
  const noted = await notes.allTextContents();
  check(
    'picked again, 250 loaded files give one line that counts them',
    noted.length === 1 && noted[0].startsWith('250 files already loaded: '),
    noted.slice(0, 3).join(' | '),
  );
  check('and nothing is read twice', ((await summary()) ?? '').startsWith('300 ERA files · 300 payments'));
  await page.getByRole('button', { name: 'Show names' }).click();
  const listed = await page.locator('[data-slot="parse-error-names"] li').allTextContents();
  const picked = files.slice(0, 250).map((path) => path.slice(path.lastIndexOf('/') + 1));
  check(
    'its names open under it, in the order picked',
    listed.length === 250 && listed.every((name, at) => name === picked[at]),
    `${listed.length} names`,
  );

  // A folder import of 250 files from the host: every one is read.
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.locator('[data-slot="landing"]').waitFor();
  const folder = remits.slice(0, 125).flatMap((remit, at) => [remit, claims[at]]);
  const records = folder.map((path) => ({
    path,
    name: path.slice(path.lastIndexOf('/') + 1),
    source: 'open',
    text: readFileSync(path, 'utf8'),
  }));
  await page.evaluate((queued) => {
    window.__queue.push(...queued);
    window.__quorvial_emit('quorvial://incoming', null);
  }, records);
  await analysed('125 ERA files');
  const folderLine = (await summary()) ?? '';
  check(
    'a folder of 250 files from the host is read whole',
    /^125 ERA files · 125 payments · [\d,]+ claims · [\d,]+ submitted/.test(folderLine),
    folderLine,
  );
  check('and the host has nothing left to read', (await page.evaluate(() => window.__queue.length)) === 0);

  // 837s alone: nothing to tie out.
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.locator('[data-slot="landing"]').waitFor();
  await page.setInputFiles('[data-slot="file-picker"]', claims.slice(0, 20));
  await page.locator('[data-slot="tie-out"] [data-slot="kpi-value"]').waitFor({ timeout: 60000 });
  const only837 = (await page.locator('[data-slot="tie-out"] [data-slot="kpi-value"]').textContent()) ?? '';
  check('837s alone show "No ERA payments"', only837 === 'No ERA payments', only837);
  check('and no "Balanced ✓" anywhere', (await page.getByText('Balanced ✓').count()) === 0);
  const muted = await page
    .locator('[data-slot="tie-out"] [data-slot="kpi-value"]')
    .evaluate((el) => el.classList.contains('text-muted'));
  check('in the muted colour', muted);

  // One archive of 20 ERAs and their 837s: each member inflated in the
  // engine's worker into the text it keeps, and read there.
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.locator('[data-slot="landing"]').waitFor();
  const archive = join(corpus, 'month.zip');
  execFileSync('zip', ['-q', '-j', archive, ...remits.slice(0, 20), ...claims.slice(0, 20)]);
  await page.setInputFiles('[data-slot="file-picker"]', [archive]);
  await analysed('20 ERA files');
  const zipLine = (await summary()) ?? '';
  check(
    'an archive of 40 files is read member by member',
    /^20 ERA files · 20 payments · [\d,]+ claims · [\d,]+ submitted/.test(zipLine),
    zipLine,
  );
  check('with nothing left unread', (await page.locator('[data-slot="parse-errors"]').count()) === 0);
  check('no console or page errors', problems.length === 0, problems.join('\n'));
});
