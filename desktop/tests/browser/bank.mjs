// Browser test of the Payments & bank tab on the built page in Debian's
// Chromium, with a stand-in host: the sample remittances (written by the
// developer CLI) are picked, a bank statement made for them is imported,
// every payment shows its tie-out, a journal entry is copied to the
// clipboard, and both exports reach the host's save command and read back.
// With QUORVIAL_SHOTS=<folder> it also leaves screenshots of the tab (light
// at 1280×800, dark at 1920×1080). Exits non-zero on any failure.
// The functions handed to page.evaluate run in the page.
/* global FileReader, Headers, navigator */
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { desktop, runBrowserTest } from './launch.mjs';

const root = join(desktop, '..');
const cli = join(root, 'build', 'native', 'bin', 'quorvial-core');
const statement = readFileSync(join(root, 'tests', 'bank', 'fixtures', 'demo-statement.bai'));
const shots = process.env.QUORVIAL_SHOTS;

if (!existsSync(cli)) {
  console.error('quorvial-core is not built.');
  process.exit(2);
}

const work = mkdtempSync(join(tmpdir(), 'quorvial-bank-'));
execFileSync(cli, ['demo', '--today', '2026-12-16', work]);
const remits = readdirSync(work)
  .filter((n) => n.endsWith('.835'))
  .sort()
  .map((name) => ({ name, mimeType: 'text/plain', buffer: readFileSync(join(work, name)) }));
rmSync(work, { recursive: true, force: true });

await runBrowserTest(async ({ context, page, base, check, problems }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  await page.addInitScript(() => {
    // The stand-in host keeps what the page saves; every other command answers null.
    window.__saved = [];
    const realFetch = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      if (!url.startsWith('quorvial://localhost/ipc/')) return realFetch(input, init);
      const command = decodeURIComponent(url.slice('quorvial://localhost/ipc/'.length));
      if (command === 'save_export') {
        const headers = new Headers(init.headers);
        const bytes = new Uint8Array(await new Response(init.body).arrayBuffer());
        window.__saved.push({ name: headers.get('x-file-name'), bytes: Array.from(bytes) });
      }
      const empty = command === 'take_incoming' ? '[]' : 'null';
      return new Response(empty, { headers: { 'content-type': 'application/json' } });
    };
  });

  await page.goto(`${base}index.html`);
  await page.locator('[data-slot="landing"]').waitFor({ timeout: 15000 });
  await page.setInputFiles('[data-slot="file-picker"]', remits);
  await page.getByRole('tab', { name: 'Payments & bank' }).click({ timeout: 30000 });
  await page.locator('[data-slot="payment-card"]').first().waitFor({ timeout: 20000 });
  check('one card per sample payment', (await page.locator('[data-slot="payment-card"]').count()) === 3);
  check('no bank badge before a statement', (await page.locator('[data-slot="bank-badge"]').count()) === 0);

  await page.setInputFiles('[data-slot="statement-picker"]', [
    { name: 'december.bai', mimeType: 'text/plain', buffer: statement },
  ]);
  const status = page.getByRole('status');
  await status.waitFor({ timeout: 10000 });
  check(
    'the import message',
    (await status.textContent()) === 'Loaded 4 bank deposit(s) locally (0 bytes uploaded).',
    await status.textContent(),
  );
  await page.locator('[data-slot="bank-badge"]').first().waitFor({ timeout: 10000 });
  const badges = {};
  for (const card of await page.locator('[data-slot="payment-card"]').all()) {
    const payer = (await card.locator('.font-semibold').first().textContent()) ?? '';
    badges[payer.split(' ')[0]] = await card.locator('[data-slot="bank-badge"]').textContent();
  }
  check(
    'each payment shows its tie-out',
    badges.NORTHWIND === 'Bank matched (TRN02 exact) ✓' &&
      badges.MEDICARE === 'Bank matched (TRN02 exact) ✓' &&
      badges.BLUEHARBOR === 'Bank diff -2.32',
    JSON.stringify(badges),
  );
  check(
    'the unmatched deposit is listed',
    (await page.locator('[data-slot="unmatched-deposits"] h3').textContent()) ===
      'Bank deposits with no matching 835 ERA (1)',
  );

  const journal = page.locator('[data-slot="journal"]').first();
  const entry = (await journal.locator('pre').textContent()) ?? '';
  await journal.getByRole('button', { name: 'Copy journal entry' }).click();
  await journal.getByRole('button', { name: 'Copied ✓' }).waitFor({ timeout: 5000 });
  const pasted = await page.evaluate(() => navigator.clipboard.readText());
  check('the journal entry is on the clipboard', pasted === entry && entry.startsWith('Journal Entry — '), pasted);
  await journal.getByRole('button', { name: 'Copy journal entry' }).waitFor({ timeout: 5000 });
  check('"Copied ✓" goes after two seconds', true);

  await page.getByRole('button', { name: 'Export QBO CSV' }).click();
  await page.getByRole('button', { name: 'Export QuickBooks .iif' }).click();
  await page.waitForFunction(() => window.__saved.length === 2, null, { timeout: 10000 });
  const saved = await page.evaluate(() => window.__saved);
  const day = new Date().toISOString().slice(0, 10);
  check(
    'both exports are saved under their names',
    saved[0].name === `quorvial_qbo_deposits_${day}.csv` && saved[1].name === `quorvial_quickbooks_${day}.iif`,
    saved.map((s) => s.name).join(', '),
  );
  const csv = Buffer.from(saved[0].bytes);
  const csvRows = csv.subarray(3).toString('utf8').split('\r\n');
  check(
    'the deposit CSV reads back: byte-order mark, header and one row per payment',
    csv.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])) &&
      csvRows[0].startsWith('Date,Description,Payer,Trace (TRN02)') &&
      csvRows.length === 5 &&
      csvRows.some((r) => r.includes('"NWEFT000000101"')),
  );
  const iif = Buffer.from(saved[1].bytes).toString('utf8').split('\r\n');
  check(
    'the IIF file reads back: headers and one transaction per payment',
    iif[0].startsWith('!TRNS\t') && iif.filter((l) => l.startsWith('TRNS\tDEPOSIT\t')).length === 3,
  );

  // A statement with a decimal comma names its row; the same remittances
  // dropped again are not read twice.
  await page.setInputFiles('[data-slot="statement-picker"]', [
    {
      name: 'euro.csv',
      mimeType: 'text/csv',
      buffer: Buffer.from('Date,Amount,Description\n12/02/2026,"270,00",EFT\n'),
    },
  ]);
  const note = page.locator('[data-slot="statement-notes"] li');
  await note.first().waitFor({ timeout: 10000 });
  check(
    'the decimal-comma row is named',
    (await note.first().textContent()) ===
      'euro.csv: Row 2: amount "270,00" is written with a decimal comma and was not read; row skipped.',
    await note.first().textContent(),
  );
  await page.setInputFiles('[data-slot="file-picker"]', remits);
  const again = page.locator('[data-slot="parse-notes"] [data-slot="parse-error"]');
  await again.first().waitFor({ timeout: 20000 });
  check(
    'files loaded again are counted on one line, not read',
    (await again.count()) === 1 &&
      ((await again.first().textContent()) ?? '').startsWith(
        `${remits.length} files already loaded: ${remits[0].name}, `,
      ) &&
      (await page.locator('[data-slot="payment-card"]').count()) === 3,
    await again.first().textContent(),
  );

  if (shots) {
    await page.screenshot({ path: join(shots, 'payments-light-1280.png'), fullPage: true });
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.evaluate(() => document.querySelector('meta[name="color-scheme"]').setAttribute('content', 'dark'));
    await page.getByRole('checkbox', { name: 'Mask patient PHI' }).check();
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(shots, 'payments-dark-1920.png'), fullPage: false });
  }
  // A statement read while the user switches workspace lands in the
  // workspace it was chosen in; one whose workspace is removed meanwhile
  // is dropped with a message.
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.getByRole('checkbox', { name: 'Mask patient PHI' }).uncheck();
  await page.evaluate(() => {
    // Holds each statement's reading until the test lets it go.
    const read = FileReader.prototype.readAsArrayBuffer;
    window.__release = null;
    FileReader.prototype.readAsArrayBuffer = function held(blob) {
      if (!(blob instanceof File) || !blob.name.endsWith('.bai')) return read.call(this, blob);
      window.__release = () => read.call(this, blob);
      return undefined;
    };
  });
  const pickHeld = async () => {
    await page.evaluate(() => {
      window.__release = null;
    });
    await page.setInputFiles('[data-slot="statement-picker"]', [
      { name: 'december.bai', mimeType: 'text/plain', buffer: statement },
    ]);
    await page.waitForFunction(() => window.__release !== null, null, { timeout: 10000 });
  };
  const select = page.locator('[data-slot="workspace-select"]');
  const shows = (locator) =>
    locator.waitFor({ timeout: 10000 }).then(
      () => true,
      () => false,
    );
  await page.getByRole('button', { name: 'Clear bank (4)' }).click();
  await page.getByRole('tab', { name: 'Dashboard' }).click();
  await page.getByLabel('Client practice name').fill('Second client');
  await page.getByRole('button', { name: '+ Add client' }).click();
  const second = await select.inputValue();
  await select.selectOption('default');
  await page.getByRole('tab', { name: 'Payments & bank' }).click();
  await page.locator('[data-slot="payment-card"]').first().waitFor({ timeout: 20000 });

  await pickHeld();
  await select.selectOption(second);
  await page.evaluate(() => window.__release());
  check(
    'a statement read across a switch says where it landed',
    await shows(
      page
        .getByRole('status')
        .filter({ hasText: 'Loaded 4 bank deposit(s) locally (0 bytes uploaded) into “Default Workspace”.' }),
    ),
    await page.getByRole('status').textContent(),
  );
  await page.waitForTimeout(500);
  check(
    'the workspace switched to gets none of its deposits',
    (await page.locator('[data-slot="bank-badge"]').count()) === 0 &&
      (await page.getByRole('button', { name: /^Clear bank/ }).count()) === 0,
  );
  await select.selectOption('default');
  check('the workspace it was chosen in has them', await shows(page.getByRole('button', { name: 'Clear bank (4)' })));

  await select.selectOption(second);
  await pickHeld();
  await page.getByRole('tab', { name: 'Dashboard' }).click();
  await page.locator(`tr[data-workspace-id="${second}"]`).getByRole('button', { name: 'Remove' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
  await page.evaluate(() => window.__release());
  const dropped = page
    .locator('[data-slot="parse-error"]')
    .filter({ hasText: 'Not added: its workspace “Second client” was removed while the statement was being read.' });
  check('a statement whose workspace was removed is dropped with a message', await shows(dropped));
  await page.getByRole('tab', { name: 'Payments & bank' }).click();
  check('and lands nowhere else', await shows(page.getByRole('button', { name: 'Clear bank (4)' })));
  check('no errors on the page', problems.length === 0, problems.join(' | '));
});
