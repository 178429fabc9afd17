// Every export the page offers, pressed on the sample data with masking off
// and on: the toolbar's workbook, remittance CSV, monthly report, calendar
// and raw X12, a queue item's appeal letters and claim extract, the claim
// drawer's extract and the deposit exports. The names and bytes the page
// hands to the host's save command are written to a folder and read back by
// the same real-client checks as the command line's exports
// (tests/exports/check_exports.py, check_documents.py, tests/bank/check_exports.py);
// the expected figures come from quorvial-core's analysis of the same sample
// data.
//   node tests/browser/exports.mjs        (needs dist/ and build/native/bin/quorvial-core)
// KEEP=1 keeps the folder of saved files and names it.
/* global btoa */
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { desktop, openSampleData, runBrowserTest, toolbarAction, until } from './launch.mjs';

const root = join(desktop, '..');
const cli = join(root, 'build', 'native', 'bin', 'quorvial-core');
const checks = join(root, 'tests', 'exports');
const python = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const today = '2026-12-16';
const now = `${today}T09:30:05.250Z`;

/** Runs a check script; its output is shown, its status decides. */
function runCheck(args, env = {}) {
  const done = spawnSync(python, args, { encoding: 'utf8', env: { ...process.env, ...env }, timeout: 600_000 });
  const output = `${done.stdout ?? ''}${done.stderr ?? ''}`.trim();
  if (output) console.log(output.replace(/^/gm, '     '));
  return done.status === 0;
}

await runBrowserTest(async ({ page, base, check, problems }) => {
  // What the workers say: the deflate workers fall back to fflate, with a
  // warning, only where the compressor module cannot be loaded.
  const workerWarnings = [];
  page.on('worker', (worker) =>
    worker.on('console', (message) => {
      if (message.type() === 'warning') workerWarnings.push(message.text());
    }),
  );
  if (!existsSync(cli)) {
    check('build/native/bin/quorvial-core is built (the checks compare with its analysis)', false);
    return;
  }
  const work = mkdtempSync(join(tmpdir(), 'quorvial-exports-'));
  try {
    // The sample data and its analysis as the command line makes them, for
    // the figures the documents must show.
    const demo = join(work, 'demo');
    spawnSync(cli, ['demo', '--today', today, demo], { stdio: 'ignore' });
    const analyzed = spawnSync(cli, ['analyze', '--today', today, ...readdirSync(demo).map((n) => join(demo, n))], {
      encoding: 'utf8',
      maxBuffer: 1 << 28,
    });
    writeFileSync(join(work, 'analysis.json'), analyzed.stdout);
    const analysis = JSON.parse(analyzed.stdout);
    // The first queue item of a remitted claim, as the documents suite takes it.
    const position = analysis.items.findIndex((item) => item.claimId && item.type !== 'plb');
    check('the sample data has a queue item with a claim', position >= 0);
    if (position < 0) return;
    const item = { ...analysis.items[position], position: position + 1 };
    // And the first of a claim no remittance answered, whose letters stand on the 837.
    const other = analysis.items.findIndex((i) => i.type === 'ghost_ar' || i.type === 'front_end_reject');
    check('the sample data has a queue item without a remittance', other >= 0);
    if (other < 0) return;
    const unremitted = { ...analysis.items[other], position: other + 1 };
    const folders = {};
    for (const group of ['toolbar', 'documents', 'documents/unremitted', 'drawer', 'bank'])
      for (const mode of ['plain', 'masked']) {
        folders[`${group}/${mode}`] = join(work, group, mode);
        mkdirSync(folders[`${group}/${mode}`], { recursive: true });
      }
    writeFileSync(join(work, 'documents', 'item.json'), JSON.stringify(item));
    writeFileSync(join(work, 'documents', 'unremitted.json'), JSON.stringify(unremitted));

    // The host's save command records what it is handed.
    await page.clock.setFixedTime(new Date(now));
    await page.addInitScript(() => {
      window.__saved = [];
      const inner = window.fetch;
      window.fetch = async (input, init) => {
        const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
        if (url === 'quorvial://localhost/ipc/save_export') {
          const bytes = new Uint8Array(await new Response(init.body).arrayBuffer());
          let binary = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          window.__saved.push({ name: init.headers['x-file-name'], base64: btoa(binary) });
          return new Response('null', { headers: { 'content-type': 'application/json' } });
        }
        return inner(input, init);
      };
    });

    await openSampleData(page, base);
    const savedCount = () => page.evaluate(() => window.__saved.length);
    // Presses a button and writes the one file it saves into `folder`; returns its name.
    const press = async (button, folder) => {
      const before = await savedCount();
      await button.click();
      const came = await until('the saved file', async () => (await savedCount()) > before, 30000).catch(() => false);
      if (!came) return null;
      const { name, base64 } = await page.evaluate((n) => window.__saved[n], before);
      writeFileSync(join(folder, name), Buffer.from(base64, 'base64'));
      return name;
    };
    const exact = (scope, name) => scope.getByRole('button', { name, exact: true });

    for (const mode of ['plain', 'masked']) {
      const mask = page.getByLabel('Mask patient PHI');
      if (mode === 'masked') await mask.check();
      else await mask.uncheck();
      const saved = [];
      const raw = mode === 'masked' ? 'Raw X12 (redacted)' : 'Raw X12';
      for (const label of ['Excel (6 tabs)', 'CSV', 'Deadlines .ics', raw])
        saved.push(await press(await toolbarAction(page, label), folders[`toolbar/${mode}`]));
      saved.push(await press(await toolbarAction(page, 'Client Monthly PDF'), folders[`documents/${mode}`]));

      // The queue item's documents, then its claim's drawer.
      await page.getByRole('tab', { name: /^Recovery queue/ }).click();
      const row = page.locator('[data-slot="queue-row"]').nth(item.position - 1);
      await row.waitFor({ timeout: 30000 });
      if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
      const detail = page.locator('[data-slot="queue-detail"]');
      await detail.waitFor({ timeout: 30000 });
      for (const label of ['Appeal .docx', 'Appeal .pdf', 'Single-Claim EOB .pdf'])
        saved.push(await press(exact(detail, label), folders[`documents/${mode}`]));
      await exact(detail, 'Open claim & raw X12').click();
      const drawer = page.getByRole('dialog');
      await drawer.waitFor({ timeout: 30000 });
      saved.push(await press(exact(drawer, 'Download EOB PDF (Secondary-Ready)'), folders[`drawer/${mode}`]));
      await page.keyboard.press('Escape');
      await until('the drawer to close', async () => (await drawer.count()) === 0);
      const otherRow = page.locator('[data-slot="queue-row"]').nth(unremitted.position - 1);
      if ((await otherRow.getAttribute('aria-expanded')) !== 'true') await otherRow.click();
      await until('the unremitted item to open', async () => (await otherRow.getAttribute('aria-expanded')) === 'true');
      for (const label of ['Appeal .docx', 'Appeal .pdf'])
        saved.push(await press(exact(detail, label), folders[`documents/unremitted/${mode}`]));

      await page.getByRole('tab', { name: /^Payments/ }).click();
      for (const label of ['Export QBO CSV', 'Export QuickBooks .iif'])
        saved.push(await press(exact(page, label), folders[`bank/${mode}`]));
      check(
        `${mode}: every button saved one file`,
        saved.every((name) => name !== null),
        saved.join(', '),
      );
    }

    // The names: masking marks the workbook, the CSV, the report and the
    // extract, the raw X12 names its form, the calendar, the letters and the
    // deposit exports keep theirs.
    const names = (group, mode) => readdirSync(folders[`${group}/${mode}`]).sort();
    for (const mode of ['plain', 'masked']) {
      const pcn = (mode === 'masked' ? /^quorvial_eob_PCN-\d+_redacted\.pdf$/ : /^quorvial_eob_[A-Za-z0-9_-]+\.pdf$/)
        .source;
      check(
        `${mode}: the drawer's extract is named as the queue item's`,
        names('drawer', mode).length === 1 &&
          new RegExp(pcn).test(names('drawer', mode)[0]) &&
          names('documents', mode).includes(names('drawer', mode)[0]),
        names('drawer', mode).join(', '),
      );
      check(
        `${mode}: the deposit exports keep their names`,
        names('bank', mode).join() === `quorvial_qbo_deposits_${today}.csv,quorvial_quickbooks_${today}.iif`,
        names('bank', mode).join(', '),
      );
    }
    check(
      'the deposit exports, which hold no patient, are the same with masking on',
      names('bank', 'plain').every((name) =>
        readFileSync(join(folders['bank/plain'], name)).equals(readFileSync(join(folders['bank/masked'], name))),
      ),
    );
    const extract = names('drawer', 'plain')[0];
    check(
      "the drawer's extract is the queue item's, byte for byte",
      extract !== undefined &&
        readFileSync(join(folders['drawer/plain'], extract)).equals(
          readFileSync(join(folders['documents/plain'], extract)),
        ),
    );

    // The readers.
    for (const mode of ['plain', 'masked']) {
      console.log(`  -- toolbar exports, ${mode}`);
      check(
        `${mode}: the toolbar's exports pass their readers`,
        runCheck([
          join(checks, 'check_exports.py'),
          'toolbar',
          folders[`toolbar/${mode}`],
          '--today',
          today,
          '--demo',
          demo,
          ...(mode === 'masked' ? ['--masked'] : []),
        ]),
      );
    }
    console.log('  -- masking');
    check(
      'the masked exports carry no identifier of the unmasked ones',
      runCheck([
        join(checks, 'check_exports.py'),
        'leaks',
        folders['toolbar/plain'],
        folders['toolbar/masked'],
        folders['drawer/masked'],
        folders['documents/masked'],
        folders['documents/unremitted/masked'],
      ]),
    );
    console.log('  -- documents');
    check(
      'the report, the letters and the extract pass their readers',
      runCheck([join(checks, 'check_documents.py'), join(work, 'documents'), join(work, 'analysis.json'), demo], {
        QUORVIAL_TODAY: today,
      }),
    );
    // The deposit exports follow the page's order of the files, which its raw X12 export shows.
    const rawText = readFileSync(join(folders['toolbar/plain'], `quorvial_raw_original_${today}.txt`), 'utf8');
    const remits = [...rawText.matchAll(/^### (.+)$/gm)].map((m) => join(demo, m[1]));
    for (const mode of ['plain', 'masked']) {
      const bank = folders[`bank/${mode}`];
      check(
        `${mode}: the deposit exports pass their reader`,
        runCheck([
          join(root, 'tests', 'bank', 'check_exports.py'),
          join(bank, `quorvial_quickbooks_${today}.iif`),
          join(bank, `quorvial_qbo_deposits_${today}.csv`),
          ...remits,
        ]),
      );
    }
    check(
      "the deflate workers compress with the core's compressor module",
      workerWarnings.length === 0,
      workerWarnings.join(' | '),
    );
    check('no console or page errors', problems.length === 0, problems.join(' | '));
  } finally {
    if (process.env.KEEP) console.log(`saved files kept in ${work}`);
    else rmSync(work, { recursive: true, force: true });
  }
});
