// Browser flows of the recovery views on the built page: the dashboard, the
// queue's filters and decisions, the claims list with its row limit, the
// claim drawer with masking, and the code library. Sample data and a made
// 835 of 750 claims. With SHOTS=<dir> it also saves screenshots there.
//   node tests/browser/views.mjs
import { Buffer } from 'node:buffer';

import { lastNames, remitText } from './fixtures.mjs';
import { runBrowserTest, until } from './launch.mjs';

await runBrowserTest(async ({ page, base, check, problems }) => {
  const shots = process.env.SHOTS;
  const shot = async (name) => {
    if (!shots) return;
    for (const scheme of ['light', 'dark']) {
      await page.evaluate(
        (s) => document.querySelector('meta[name="color-scheme"]').setAttribute('content', s),
        scheme,
      );
      await page.screenshot({ path: `${shots}/${name}-${scheme}.png` });
    }
    await page.evaluate(() =>
      document.querySelector('meta[name="color-scheme"]').setAttribute('content', 'light dark'),
    );
  };
  const tab = (name) => page.getByRole('tab', { name });
  const queueTab = tab(/^Recovery queue \(\d+\)$/);
  const openCount = async () => Number(/\((\d+)\)/.exec((await queueTab.textContent()) ?? '')?.[1]);
  const rows = page.locator('[data-slot="queue-row"]');
  const row = (id) => page.locator(`[data-slot="queue-row"][data-item-id="${id}"]`);
  const statusOf = (id) => row(id).getByLabel('Work status');

  // The sample data: the dashboard first.
  await page.goto(`${base}index.html?demo=1`);
  await tab('Dashboard').waitFor({ timeout: 30000 });
  await tab('Dashboard').click();
  await page.locator('[data-slot="tie-out"]').waitFor();
  const tieOut = (await page.locator('[data-slot="tie-out"]').textContent()) ?? '';
  check(
    'the dashboard shows the tie-out',
    /Deposit tie-out \(BPR02 = ΣCLP04 − ΣPLB\)(Balanced ✓|\d+ off)\d+ payments · \d+ warnings?/.test(tieOut),
    tieOut,
  );
  const alert = page.locator('[data-slot="deadline-alert"]');
  await until('the deadline alert', () => alert.isVisible()).catch(() => false);
  const alertText = (await alert.textContent().catch(() => '')) ?? '';
  check(
    'the dashboard shows the deadline alert',
    /⚠ Appeal & timely-filing deadline alert: \d+ open items? due within 30 days.*· \$[\d,]+\.\d\d at risk/.test(
      alertText,
    ),
    alertText,
  );
  await shot('dashboard');

  // The queue: written off leaves the open list and the tab count.
  const before = await openCount();
  await queueTab.click();
  await rows.first().waitFor();
  const [first, second, third, fourth] = await rows.evaluateAll((list) =>
    list.slice(0, 4).map((r) => r.dataset.itemId),
  );
  await statusOf(first).selectOption('written_off');
  await until('the written-off item to leave', async () => (await row(first).count()) === 0);
  check('"Written off" lowers the tab count', (await openCount()) < before, `${before} → ${await openCount()}`);
  await page.getByLabel('Status', { exact: true }).selectOption('all');
  await until('the item under "All statuses"', async () => (await row(first).count()) === 1);
  check('"All statuses" shows the written-off item again', (await statusOf(first).inputValue()) === 'written_off');
  await statusOf(first).selectOption('todo');
  await page.getByLabel('Status', { exact: true }).selectOption('open');
  await until('the item back in the open list', async () => (await row(first).count()) === 1);

  // A confirmed variance on an undecided item confirms it; a decided one keeps its status.
  await row(second).locator('td').first().click();
  await page.getByLabel('Confirmed variance ($)').fill('1,250.50');
  await page.getByLabel('Confirmed variance ($)').press('Tab');
  await until('the status to follow', async () => (await statusOf(second).inputValue()) === 'confirmed').catch(
    () => false,
  );
  check(
    'a confirmed variance confirms an item without a decision',
    (await statusOf(second).inputValue()) === 'confirmed',
  );
  check(
    'the open row shows its next step and score',
    /Next step:.*Evidence: .*Score \d+/s.test((await page.locator('[data-slot="queue-detail"]').textContent()) ?? ''),
  );
  await statusOf(third).selectOption('appealed');
  await row(third).locator('td').first().click();
  check('one detail row is open at a time', (await page.locator('[data-slot="queue-detail"]').count()) === 1);
  await page.getByLabel('Actual recovered ($)').fill('300');
  await page.getByLabel('Actual recovered ($)').press('Tab');
  await page.waitForTimeout(200);
  check("an amount keeps a decided item's status", (await statusOf(third).inputValue()) === 'appealed');

  // A note is kept across a tab switch and across loading the same files again (same item key).
  const fourthKey = await row(fourth).getAttribute('data-item-key');
  await row(fourth).locator('td').first().click();
  const notes = page.getByPlaceholder('Notes (kept in this tab, or in your encrypted vault)');
  await notes.fill('Called payer, ref 88123');
  await shot('queue-open');
  await tab('Claims').click();
  await queueTab.click();
  await row(fourth).locator('td').first().click();
  check('a note survives a tab switch', (await notes.inputValue()) === 'Called payer, ref 88123');
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page
    .getByRole('button', { name: /Try the demo/ })
    .first()
    .click();
  await queueTab.click();
  await page.locator(`[data-slot="queue-row"][data-item-key="${fourthKey}"] td`).first().click();
  check('a note survives loading the same files again', (await notes.inputValue()) === 'Called payer, ref 88123');

  // Search and the cluster chips.
  const search = page.getByPlaceholder('Search PCN, CPT, code…');
  const listed = async () =>
    Number(/^(\d+) items/.exec((await page.locator('[data-slot="queue-totals"]').textContent()) ?? '')?.[1]);
  const all = await listed();
  await search.fill('CO-45');
  await until('the search to apply', async () => (await listed()) < all).catch(() => false);
  check(
    'the queue search narrows the list',
    (await listed()) < all && (await listed()) > 0,
    `${all} → ${await listed()}`,
  );
  await search.fill('');

  // The claims list on a made 835 of 750 claims.
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page
    .locator('input[type="file"]')
    .setInputFiles([{ name: 'acme-750.835', mimeType: 'text/plain', buffer: Buffer.from(remitText({ claims: 750 })) }]);
  await tab('Claims').click();
  const claimRows = page.locator('[data-slot="claim-row"]');
  // The rows the list holds; only those on screen are drawn.
  const claimsListed = async () =>
    Number(await page.locator('[data-slot="claims-scroll"]').getAttribute('data-listed'));
  await claimRows.first().waitFor({ timeout: 30000 });
  check(
    'the claims list holds 200 rows and draws a screenful',
    (await claimsListed()) === 200 && (await claimRows.count()) < 60,
    `${await claimsListed()} listed, ${await claimRows.count()} drawn`,
  );
  await page.getByRole('button', { name: 'Show more (550 remaining)' }).click();
  await until('700 rows', async () => (await claimsListed()) === 700);
  await page.getByRole('button', { name: 'Show more (50 remaining)' }).click();
  await until('750 rows', async () => (await claimsListed()) === 750);
  await page.locator('[data-slot="claims-scroll"]').evaluate((box) => {
    box.scrollTop = box.scrollHeight;
  });
  await until('the last claim drawn', async () => (await claimRows.last().textContent())?.includes('PCN0750')).catch(
    () => false,
  );
  check('scrolled to the end, the last claim is drawn', (await claimRows.last().textContent())?.includes('PCN0750'));
  check(
    '"Show more" shows every claim and then goes',
    (await page.getByRole('button', { name: /^Show more/ }).count()) === 0,
  );
  const claimSearch = page.getByPlaceholder('Search PCN, patient, payer, CPT…');
  await claimSearch.fill(lastNames[0].toLowerCase());
  await until('the name search', async () => (await claimsListed()) < 750);
  check(
    'the claims search finds a patient by name',
    (await page.locator('[data-slot="claims-count"]').textContent()) === '93 claims',
    await page.locator('[data-slot="claims-count"]').textContent(),
  );
  await claimSearch.fill('');
  await until(
    'every claim again',
    async () => (await page.locator('[data-slot="claims-count"]').textContent()) === '750 claims',
  );

  // The drawer: amounts, adjustments, raw segments; closed three ways.
  const dialog = page.getByRole('dialog');
  const openFirst = async () => {
    await claimRows.first().click();
    await dialog.waitFor();
  };
  await openFirst();
  const drawer = (await dialog.textContent()) ?? '';
  check(
    'the drawer shows the claim',
    /^Claim PCN0001/.test(drawer) && drawer.includes('Billed (CLP03)') && drawer.includes('CLP03 − ΣCAS − CLP04'),
    drawer.slice(0, 80),
  );
  check(
    'the drawer shows the adjustments and raw segments',
    drawer.includes('PR-2') && /acme-750\.835 · segments \d+–\d+/.test(drawer) && drawer.includes('CLP*PCN0001'),
  );
  await shot('drawer');
  await page.getByRole('button', { name: 'Close' }).click();
  await dialog.waitFor({ state: 'hidden' });
  await openFirst();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'hidden' });
  await openFirst();
  await page.mouse.click(20, 400);
  await dialog.waitFor({ state: 'hidden' });
  check('the drawer closes by Close, Escape and the backdrop', true);

  // Masking: tokens in the list and the drawer; a real name is no longer found.
  await page.getByLabel('Mask patient PHI').check();
  await until('masked rows', async () =>
    /^PCN-\d+$/.test((await claimRows.first().locator('td').first().textContent()) ?? ''),
  );
  const [pcnToken, nameToken] = await claimRows
    .first()
    .locator('td')
    .evaluateAll((cells) => cells.slice(0, 2).map((c) => c.textContent));
  check(
    'masked rows show tokens',
    /^PCN-\d+$/.test(pcnToken) && /^Name-\d+$/.test(nameToken),
    `${pcnToken} ${nameToken}`,
  );
  await claimSearch.fill(lastNames[1]);
  await until('the masked search', async () => (await claimRows.count()) === 0).catch(() => false);
  check(
    'a real name is not found while masked',
    (await page.locator('[data-slot="claims-count"]').textContent()) === '0 claims',
  );
  await claimSearch.fill(nameToken);
  await until('the token search', async () => (await claimRows.count()) > 0);
  await openFirst();
  const masked = (await dialog.textContent()) ?? '';
  check(
    'the masked drawer shows tokens and "redacted"',
    masked.startsWith(`Claim ${pcnToken}`) && masked.includes('redacted') && !masked.includes(lastNames[1]),
    masked.slice(0, 120),
  );
  await page.keyboard.press('Escape');
  await page.getByLabel('Mask patient PHI').uncheck();

  // The code library.
  await tab('Code library').click();
  await page.getByText('CARC (369 of 369)').waitFor();
  check('the code library opens on everything', await page.getByText('RARC (1,112 of 1,112)').isVisible());
  await shot('codes');
  await page.getByPlaceholder('Search a code or keyword (e.g. 45, 186, N290, authorization)…').fill('ma130');
  check(
    'the code library search finds codes in titles, actions and codes',
    (await page.locator('[data-slot="carc-card"] [data-code="16"]').count()) === 1 &&
      (await page.locator('[data-slot="rarc-card"] [data-code="MA130"]').count()) === 1,
  );
  await page.getByPlaceholder('Search a code or keyword (e.g. 45, 186, N290, authorization)…').fill('');
  await page.getByLabel('Filter by action category').selectOption('appeal');
  check('the category filter counts its codes', await page.getByText('CARC (84 of 369)').isVisible());

  check('no errors and no policy violations', problems.length === 0, problems.join(' | '));
});
