// Browser flows of the fee schedules and trends tabs on the built page, over
// the sample data: a contract row and an imported fee CSV change the queue,
// the physician fee schedule's settings change the sample prices, the
// learned baselines are listed, and a saved monthly snapshot outlives the
// files it was made from.
//   node tests/browser/fees.mjs
import { Buffer } from 'node:buffer';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { desktop, runBrowserTest, until } from './launch.mjs';

const balanced = readFileSync(join(desktop, '..', 'core', 'readers', 'tests', 'fixtures', '835', 'balanced.835'));

await runBrowserTest(async ({ page, base, check, problems }) => {
  const tab = (name) => page.getByRole('tab', { name });
  const queueTab = tab(/^Recovery queue \(\d+\)$/);
  const openCount = async () => Number(/\((\d+)\)/.exec((await queueTab.textContent()) ?? '')?.[1]);

  await page.goto(`${base}index.html?demo=1`);
  await tab('Fee schedules & baselines').waitFor({ timeout: 30000 });
  await tab('Fee schedules & baselines').click();

  // The baselines the sample data teaches.
  const tier3 = page.getByTestId('tier3-card');
  await tier3.locator('tbody tr').first().waitFor();
  const baselineRows = await tier3.locator('tbody tr').count();
  check('the sample data shows its learned baselines', baselineRows === 7, `${baselineRows} rows`);

  // The sample prices follow the setting and the locality.
  const prices = page.getByTestId('sample-prices');
  const before = (await prices.textContent()) ?? '';
  check('99213 is priced at the national non-facility rate', before.includes('99213: $91.18'), before);
  await page.getByLabel('Setting & CF (CY 2026)').selectOption('fac-qpp');
  await until('the facility price', async () => !((await prices.textContent()) ?? '').includes('$91.18'));
  check(
    'the facility QPP setting prices 99213 at $67.14',
    ((await prices.textContent()) ?? '').includes('99213: $67.14'),
  );
  const localities = await page.getByLabel('MAC Locality (GPCI)').locator('option').allTextContents();
  const manhattan = localities.find((label) => label.startsWith('Manhattan'));
  if (manhattan) {
    await page.getByLabel('Setting & CF (CY 2026)').selectOption('nf-std');
    await page.getByLabel('MAC Locality (GPCI)').selectOption(manhattan);
    await until('the Manhattan price', async () => ((await prices.textContent()) ?? '').includes('99214: $146.20'));
    check('a locality changes the prices', true);
  } else check('the locality list holds Manhattan', false, localities.join(' | '));

  // A contract row far above what was paid makes new underpayments.
  const open = await openCount();
  await page.getByPlaceholder('Payer (or *)').fill('*');
  await page.getByPlaceholder('CPT (e.g. 99214)').fill('99213');
  await page.getByPlaceholder('Allowed $').fill('$900.00');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByText('Contract fee schedule (1)').waitFor();
  await until('the queue to grow', async () => (await openCount()) > open);
  check('a contract row adds underpayments to the queue', (await openCount()) > open, `${open} → ${await openCount()}`);

  // An imported fee CSV does too; removing its row takes them away again.
  const withRow = await openCount();
  await page
    .getByTestId('fee-csv-input')
    .setInputFiles([
      { name: 'fees.csv', mimeType: 'text/csv', buffer: Buffer.from('Payer,CPT,Allowed\n*,90837,900.00\n') },
    ]);
  await page.getByText('Imported 1 contracted rates locally (0 bytes uploaded).').waitFor();
  await until('the queue to grow again', async () => (await openCount()) > withRow);
  check('an imported fee CSV changes the queue', (await openCount()) > withRow);
  await page.getByRole('button', { name: 'Remove rate' }).last().click();
  await until('the queue to shrink', async () => (await openCount()) === withRow);
  check('removing the imported row restores the queue', (await openCount()) === withRow);
  // A rate written with a decimal comma is named by its row, not read a hundred times too large.
  await page.getByTestId('fee-csv-input').setInputFiles([
    {
      name: 'eu.csv',
      mimeType: 'text/csv',
      buffer: Buffer.from('CPT,Allowed\n90837,"95,00"\n99213,"1,250"\n'),
    },
  ]);
  const feeNote = page.locator('[data-slot="fee-import-notes"] li');
  await feeNote.first().waitFor();
  check(
    'a decimal-comma rate is named',
    (await feeNote.first().textContent()) ===
      'Row 2: amount "95,00" is written with a decimal comma and was not read; row skipped.',
    await feeNote.first().textContent(),
  );
  if (process.env.QUORVIAL_SHOTS)
    await page.screenshot({ path: join(process.env.QUORVIAL_SHOTS, 'fees-note-light-1280.png') });
  await page.getByRole('button', { name: 'Remove rate' }).last().click();

  // Trends: save the month, clear everything, load a file of another month.
  await tab('Trends').click();
  const rows = page.locator('[data-slot="trends-view"] tbody tr');
  await rows.first().waitFor();
  const months = await rows.locator('td:first-child').allTextContents();
  await page.getByRole('button', { name: 'Save monthly snapshot to workspace' }).click();
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.locator('[data-slot="landing"]').waitFor();
  await page
    .locator('[data-slot="file-picker"]')
    .setInputFiles([{ name: 'balanced.835', mimeType: 'text/plain', buffer: balanced }]);
  await tab('Trends').waitFor({ timeout: 30000 });
  await tab('Trends').click();
  await until('the trend rows', async () => (await rows.count()) >= 2);
  // A saved snapshot of a live month is listed under it; only the months' own rows count here.
  const sources = await rows.evaluateAll((list) =>
    list
      .filter((r) => r.dataset.source !== 'saved')
      .map((r) => `${r.querySelector('[data-slot="trend-month"]')?.textContent} ${r.dataset.source}`),
  );
  const saved = months[months.length - 1];
  check(
    'the saved month is still shown beside the new live month',
    sources.some((s) => s === `${saved} snapshot`) && sources.includes('2024-01 live'),
    `${months.join(',')} → ${sources.join(', ')}`,
  );
  check('no console or policy problems', problems.length === 0, problems.join(' | '));
});
