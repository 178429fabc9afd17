// Browser flows across the workbench's tabs on the built page: a pattern's
// "Filter queue →" search holds only for the opening it came with, the tab
// keys (PageUp/PageDown scroll, the arrows, Home and End move), the trends
// tab (headings over their figures, no bar for nothing, a saved snapshot
// shown at once) and the dashboard's past-filing amount on files whose
// appeal windows have all closed. With SHOTS=<dir> it also saves
// screenshots of the dashboard and the trends tab there, at 1280×800 and
// 1920×1080 in both colour schemes.
//   node tests/browser/workbench.mjs
import { Buffer } from 'node:buffer';

import { remitText } from './fixtures.mjs';
import { runBrowserTest, shotsAtBothSizes, until } from './launch.mjs';

await runBrowserTest(async ({ page, base, check, problems }) => {
  const shots = process.env.SHOTS;
  const shot = (name) => shots && shotsAtBothSizes(page, shots, name, { fullPage: true, settle: 300 });
  const tab = (name) => page.getByRole('tab', { name });
  const selectedTab = async () => (await page.getByRole('tab', { selected: true }).textContent()) ?? '';
  const queueTab = tab(/^Recovery queue \(/);
  const search = page.getByPlaceholder('Search PCN, CPT, code…');
  const dashboard = async () => {
    await tab('Dashboard').click();
    await page.locator('[data-slot="dashboard"]').waitFor();
  };
  const queueSearch = async () => {
    await until('the queue', () => page.locator('[data-slot="recovery-queue"]').isVisible());
    return search.inputValue();
  };
  const filterByPattern = async () => {
    await dashboard();
    await page.getByRole('button', { name: 'Filter queue →' }).first().click();
    return queueSearch();
  };

  await page.goto(`${base}index.html?demo=1`);
  await tab('Dashboard').waitFor({ timeout: 30000 });
  await dashboard();
  await page.locator('[data-slot="pattern"]').first().waitFor();

  // A pattern's search belongs to the one opening it came with.
  const patternQuery = await filterByPattern();
  check('"Filter queue →" opens the queue searching for its pattern', patternQuery !== '', patternQuery);
  await dashboard();
  await page.getByRole('button', { name: 'Review urgent queue →' }).click();
  check('"Review urgent queue →" then opens the queue without it', (await queueSearch()) === '');
  await filterByPattern();
  await dashboard();
  await page.getByRole('button', { name: 'Open queue →' }).first().click();
  check('"Open queue →" then opens the queue without it', (await queueSearch()) === '');
  await filterByPattern();
  await tab('Claims').click();
  await queueTab.click();
  check('the queue tab then opens the queue without it', (await queueSearch()) === '');
  await filterByPattern();
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page
    .getByRole('button', { name: /Try the demo/ })
    .first()
    .click();
  await queueTab.click();
  check('after "Clear all" the queue starts without it', (await queueSearch()) === '');

  // The tab keys: PageDown and PageUp scroll the page; the others move between tabs.
  await dashboard();
  await page.evaluate(() => window.scrollTo(0, 0));
  await tab('Dashboard').focus();
  await page.keyboard.press('PageDown');
  await page.waitForTimeout(300);
  const down = await page.evaluate(() => window.scrollY);
  check('PageDown on a focused tab keeps its tab', /^Dashboard/.test(await selectedTab()), await selectedTab());
  check('PageDown on a focused tab scrolls the page', down > 300, `scrollY ${down}`);
  await page.keyboard.press('PageUp');
  await page.waitForTimeout(300);
  check(
    'PageUp scrolls it back',
    (await page.evaluate(() => window.scrollY)) < down && /^Dashboard/.test(await selectedTab()),
  );
  const moves = [
    ['ArrowRight', /^Recovery queue/],
    ['End', /^Settings & vault$/],
    ['Home', /^Dashboard$/],
    ['ArrowLeft', /^Settings & vault$/],
  ];
  for (const [key, wanted] of moves) {
    await page.keyboard.press(key);
    await until(`${key} to select its tab`, async () => wanted.test(await selectedTab())).catch(() => false);
    check(`${key} on the tabs moves to ${wanted.source}`, wanted.test(await selectedTab()), await selectedTab());
  }
  await dashboard();
  await shot('dashboard-demo');

  // The trends tab: a December remittance with denials to recover, and an
  // October one with nothing to recover.
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.clock.setFixedTime(new Date('2026-12-16T12:00:00Z'));
  const october = remitText({ claims: 4, trace: 'OCT0001', payer: 'BAYVIEW MUTUAL' })
    .replaceAll('20261201', '20261001')
    .replaceAll('20261101', '20260920');
  await page.locator('[data-slot="file-picker"]').setInputFiles([
    { name: 'december.835', mimeType: 'text/plain', buffer: Buffer.from(remitText({ claims: 40 })) },
    { name: 'october.835', mimeType: 'text/plain', buffer: Buffer.from(october) },
  ]);
  await until('both files', async () =>
    /^2 ERA files /.test((await page.locator('[data-slot="summary"]').textContent()) ?? ''),
  );
  await tab('Trends').click();
  const trends = page.locator('[data-slot="trends-view"]');
  await trends.locator('tbody tr').first().waitFor();
  const aligned = await trends.locator('table').evaluate((table) => {
    const heads = [...table.querySelectorAll('thead th')].map((th) => getComputedStyle(th).textAlign);
    const cells = [...table.querySelectorAll('tbody tr:first-child td')].map((td) => getComputedStyle(td).textAlign);
    return { heads, cells };
  });
  check(
    'every trends heading is aligned as its figures are, the month on the left',
    JSON.stringify(aligned.heads) === JSON.stringify(aligned.cells) && aligned.heads[0] === 'left',
    JSON.stringify(aligned),
  );
  const bars = await trends.locator('[data-testid="trend-bar"]').evaluateAll((lines) =>
    lines.map((line) => ({
      month: line.querySelector('span')?.textContent,
      fills: [...line.querySelectorAll('[data-slot="trend-track"]')].map((track) => {
        const fill = track.querySelector('[data-slot="trend-fill"]');
        return fill ? fill.getBoundingClientRect().width : 0;
      }),
    })),
  );
  const zeroes = await trends
    .locator('tbody tr[data-source]')
    .evaluateAll((rows) =>
      rows
        .filter((row) => row.dataset.source !== 'saved')
        .map((row) => [...row.querySelectorAll('td')].map((td) => td.textContent)),
    );
  // Columns: month, claims, rate, days, PLB, deposits, suspected, confirmed, recovered.
  const barsRight = bars.every((bar, i) => {
    const row = zeroes[i] ?? [];
    const empty = (text) => text === '$0.00' || (text ?? '').startsWith('-');
    return (
      (empty(row[5]) ? bar.fills[0] === 0 : bar.fills[0] > 0) && (empty(row[6]) ? bar.fills[1] === 0 : bar.fills[1] > 0)
    );
  });
  check(
    'a month draws a bar for each amount it has and none for nothing',
    bars.length > 0 && barsRight && bars.some((bar) => bar.fills.includes(0)),
    JSON.stringify(bars),
  );
  await page.getByRole('button', { name: 'Save monthly snapshot to workspace' }).click();
  const saved = trends.locator('tr[data-source="saved"], tr[data-source="snapshot"]');
  await until('the saved snapshot', async () => (await saved.count()) > 0).catch(() => false);
  check(
    'a saved snapshot is shown at once in the trends table',
    (await saved.count()) === 1 &&
      /Snapshot saved \d{4}-\d\d-\d\d \d\d:\d\d UTC/.test((await saved.textContent()) ?? ''),
    `${await saved.count()} ${await saved.textContent().catch(() => '')}`,
  );
  await shot('trends');

  // The same claims paid long ago: every appeal window has closed, nothing is
  // recoverable any more, and the first card says how much the deadlines
  // took, which is what was recoverable while they were open.
  const suspected = page.locator('[data-slot="kpi-card"]').filter({ hasText: 'Suspected / flagged (est.)' });
  const dollars = (text) => Number(text.replaceAll(',', ''));
  const claims = remitText({ claims: 750 });
  const load = async (name, text) => {
    await page.getByRole('button', { name: 'Clear all' }).click();
    await page
      .locator('[data-slot="file-picker"]')
      .setInputFiles([{ name, mimeType: 'text/plain', buffer: Buffer.from(text) }]);
    await dashboard();
    await until('the recovery figures', async () => /\$[\d,]+\.\d\d/.test((await suspected.textContent()) ?? ''));
    return (await suspected.textContent()) ?? '';
  };
  const open = await load('acme-750.835', claims);
  const openDollars = dollars(/\(est\.\)\$([\d,]+\.\d\d)/.exec(open)?.[1] ?? 'NaN');
  const expired = await load(
    'acme-750-2024.835',
    claims.replaceAll('20261201', '20240105').replaceAll('20261101', '20231201'),
  );
  const lost = /^Suspected \/ flagged \(est\.\)\$0\.00([\d,]+) items · \$([\d,]+\.\d\d) past filing$/.exec(expired);
  check(
    'on files past every deadline "Suspected / flagged" is $0.00 and its hint names what was recoverable before',
    openDollars > 0 && lost !== null && dollars(lost[2]) === openDollars,
    `${open} → ${expired}`,
  );
  await shot('dashboard-expired');

  check('no errors and no policy violations', problems.length === 0, problems.join(' | '));
});
