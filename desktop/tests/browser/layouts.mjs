// Browser flow of the custom CSV layouts on the built page, over the sample
// data: the toolbar opens the dialog, a claims layout is added, renamed,
// and its columns switched, renamed and moved; its export is captured from
// the host's save command, plain and masked. Python's csv reads each file
// back to the same cells as the developer command line's export of the same
// layout over the same sample files. A refused save shows the host's reason.
// With SHOTS=<dir> it saves the dialog at 1280×800 and 1920×1080 in both
// schemes.
//   node tests/browser/layouts.mjs   (needs build/native/bin/quorvial-core)
import { Buffer } from 'node:buffer';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { desktop, runBrowserTest, shotsAtBothSizes, toolbarAction, until } from './launch.mjs';

const cli = join(desktop, '..', 'build', 'native', 'bin', 'quorvial-core');
const python = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

// Reads the page's file and the command line's with Python's csv and
// compares them cell by cell; the page's bytes must start with the BOM and
// end every row with CRLF.
const compare = `
import csv, sys
page, cli, headers = sys.argv[1], sys.argv[2], sys.argv[3].split("\\t")
raw = open(page, "rb").read()
assert raw.startswith(b"\\xef\\xbb\\xbf"), "no byte-order mark"
assert raw.endswith(b"\\r\\n") and raw.count(b"\\n") == raw.count(b"\\r\\n"), "rows not ended by CRLF"
read = lambda p: list(csv.reader(open(p, encoding="utf-8-sig", newline="")))
a, b = read(page), read(cli)
assert a[0] == headers, a[0]
assert len(a) > 1, "no data rows"
assert all(len(row) == len(headers) for row in a), "ragged rows"
assert a == b, next((i, x, y) for i, (x, y) in enumerate(zip(a, b)) if x != y) if len(a) == len(b) else (len(a), len(b))
print(len(a) - 1)
`;

await runBrowserTest(async ({ page, base, check, problems }) => {
  if (!existsSync(cli)) throw new Error('build/native/bin/quorvial-core is missing: build the native preset first.');
  const work = mkdtempSync(join(tmpdir(), 'quorvial-layouts-'));
  try {
    await page.addInitScript(() => {
      // Keeps what the page hands to the host's save command; a name in
      // window.__refuse is refused with the host's plain-text reason.
      window.__saved = [];
      window.__refuse = null;
      const inner = window.fetch;
      window.fetch = async (input, init) => {
        const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
        if (url === 'quorvial://localhost/ipc/save_export') {
          if (window.__refuse) return new Response(window.__refuse, { status: 400 });
          const bytes = new Uint8Array(init.body);
          window.__saved.push({ name: init.headers['x-file-name'], bytes: Array.from(bytes) });
        }
        return inner(input, init);
      };
    });
    const today = new Date().toISOString().slice(0, 10);
    await page.goto(`${base}index.html?demo=1`);
    await until('the sample data', () => page.getByRole('tab', { name: 'Dashboard' }).isVisible(), 30000);
    await until('the analysis', async () => !(await layoutsButton().isDisabled()), 30000);
    function layoutsButton() {
      return page.getByRole('button', { name: 'Custom CSV Layouts' });
    }

    await layoutsButton().click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    check(
      'the dialog has its title and count',
      (await dialog.getByRole('heading').first().textContent()) === 'Custom Export Column Layouts' &&
        ((await dialog.textContent()) ?? '').includes('Save up to 25 reusable CSV templates (3/25 used).'),
    );

    await dialog.getByRole('button', { name: '+ Claims' }).click();
    const name = dialog.getByLabel('Template name');
    check('a new claims layout is named by its place', (await name.inputValue()) === 'Custom claims layout #4');
    await name.fill('  Weekly: Posting / A  ');
    await dialog.getByLabel('Use file').uncheck();
    await dialog.getByLabel('Custom header for payer').fill('Carrier, Inc');
    await dialog.getByRole('button', { name: 'Move up' }).last().click();
    const footer = (await dialog.locator('[data-slot="layout-footer"]').textContent()) ?? '';
    check(
      'the footer counts the enabled columns',
      footer === '12 of 13 columns enabled · Original identifiers',
      footer,
    );

    // Closing and opening again keeps the layout (it lives in the workspace) and the selection.
    await page.keyboard.press('Escape');
    await until('the dialog to close', async () => (await dialog.count()) === 0);
    await layoutsButton().click();
    await dialog.waitFor();
    check('the layout is kept between openings', (await name.inputValue()) === '  Weekly: Posting / A  ');

    // The layout as the dialog shows it, for the command line.
    const columns = await dialog.locator('[data-slot="layout-column"]').evaluateAll((rows) =>
      rows.map((row) => ({
        key: row.querySelector('td:nth-child(2)').textContent,
        header: row.querySelector('input[type="text"]').value,
        enabled: row.querySelector('input[type="checkbox"]').checked,
      })),
    );
    const layout = { id: 'custom-1', name: '  Weekly: Posting / A  ', target: 'claims', columns };
    const headers = columns.filter((c) => c.enabled).map((c) => c.header);
    check(
      'the moved column is second to last',
      columns.at(-2)?.key === 'balanced' && headers.includes('Carrier, Inc'),
      columns.map((c) => c.key).join(','),
    );
    writeFileSync(join(work, 'layout.json'), JSON.stringify(layout));
    const demo = join(work, 'demo');
    // The files in the order the command line wrote them, which is the order the page reads them in.
    const demoFiles = execFileSync(cli, ['demo', '--today', today, demo], { encoding: 'utf8' })
      .split('\n')
      .filter((line) => line !== '');

    const saved = () => page.evaluate(() => window.__saved.length);
    for (const masked of [false, true]) {
      if (masked) {
        await page.keyboard.press('Escape');
        await page.getByRole('checkbox', { name: 'Mask patient PHI' }).check();
        await toolbarAction(page, 'Raw X12 (redacted)');
        await page.keyboard.press('Escape');
        await (await toolbarAction(page, 'Custom CSV Layouts')).click();
        await dialog.waitFor();
      }
      const before = await saved();
      await dialog.getByRole('button', { name: 'Export CSV with “  Weekly: Posting / A  ”' }).click();
      await until('the saved file', async () => (await saved()) > before);
      const file = await page.evaluate(() => window.__saved.at(-1));
      const wanted = `quorvial_weekly_posting_a_${today}${masked ? '_redacted' : ''}.csv`;
      const mode = masked ? 'masked' : 'plain';
      check(`${mode}: the file is named by the slug`, file.name === wanted, file.name);
      const pagePath = join(work, `page-${mode}.csv`);
      writeFileSync(pagePath, Buffer.from(file.bytes));
      const out = join(work, `cli-${mode}`);
      const flags = masked ? ['--mask'] : [];
      const written = execFileSync(
        cli,
        [
          'export',
          'layout-csv',
          '--today',
          today,
          '--layout',
          join(work, 'layout.json'),
          ...flags,
          '-o',
          out,
          ...demoFiles,
        ],
        { encoding: 'utf8' },
      ).trim();
      try {
        const rows = execFileSync(python, ['-c', compare, pagePath, written, headers.join('\t')], {
          encoding: 'utf8',
        });
        check(`${mode}: Python's csv reads the page's file to the command line's cells`, true, `${rows.trim()} rows`);
      } catch (error) {
        check(`${mode}: Python's csv reads the page's file to the command line's cells`, false, String(error.stderr));
      }
    }

    // The host refuses the file: its reason shows in the dialog and the layout stays.
    await page.evaluate(() => {
      window.__refuse = 'The export folder is not writable.';
    });
    await dialog.getByRole('button', { name: /^Export CSV with/ }).click();
    await dialog.getByRole('alert').waitFor();
    check(
      "a refused save shows the host's reason",
      (await dialog.getByRole('alert').textContent()) ===
        'The file could not be saved: The export folder is not writable.',
    );
    check('the refused layout is still there', (await name.inputValue()) === '  Weekly: Posting / A  ');

    // A toolbar export refused the same way shows above the tabs.
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'CSV', exact: true }).click();
    const banner = page.locator('[data-slot="export-failure"]');
    await banner.waitFor();
    check(
      "a refused toolbar export shows the host's reason",
      ((await banner.textContent()) ?? '') === 'The file could not be saved: The export folder is not writable.',
    );
    await page.evaluate(() => {
      window.__refuse = null;
    });
    await page.getByRole('checkbox', { name: 'Mask patient PHI' }).uncheck();

    if (process.env.SHOTS) {
      await layoutsButton().click();
      await dialog.waitFor();
      await dialog.getByRole('button', { name: /PM Posting Compact/ }).click();
      await shotsAtBothSizes(page, process.env.SHOTS, 'layouts');
    }

    // The refused saves were logged by the page as it should; nothing else.
    const others = problems.filter((p) => !p.includes('save failed') && !p.includes('status of 400'));
    check('no other console or page errors', others.length === 0, others.join(' | '));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
