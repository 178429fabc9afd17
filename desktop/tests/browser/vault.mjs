// Browser test of the vault, the restore dialog, the settings view and the
// column-mapping dialog in Debian's Chromium, on a test page served by Vite
// (tests/browser/harness/vault.html) that holds the state the workbench
// would. Real Web Crypto and IndexedDB in a persistent profile: create,
// auto-save, reload and unlock, wipe, a bundle carried into a fresh profile.
// With --shots DIR it also writes screenshots at 1280×800 and 1920×1080 in
// both themes. Exits non-zero on any failure.
import { Buffer } from 'node:buffer';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { createServer } from 'vite';

import { launchChromium } from './chromium.mjs';
import { answerHostCommands, checkList } from './launch.mjs';

const desktop = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : null;
const passphrase = 'front desk 2026';

const { check, finish } = checkList();

const server = await createServer({
  root: desktop,
  logLevel: 'warn',
  server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
});
await server.listen();
const { port } = server.httpServer.address();
const url = `http://127.0.0.1:${port}/tests/browser/harness/vault.html`;
const profiles = [];

async function open(viewport = { width: 1280, height: 800 }, address = url, ready = '[data-testid="harness-state"]') {
  const userData = mkdtempSync(join(tmpdir(), 'quorvial-vault-'));
  profiles.push(userData);
  const context = await launchChromium(userData, { viewport });
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await page.addInitScript(answerHostCommands);
  await page.goto(address);
  await page.locator(ready).first().waitFor({ timeout: 30000 });
  return { context, page, problems };
}

const vaultCard = (page) => page.locator('[data-slot="vault-card"]');
const vaultMessage = (page) => vaultCard(page).getByRole('status');
const state = async (page) => (await page.getByTestId('harness-state').textContent()) ?? '';

async function waitText(locator, text, timeout = 20000) {
  try {
    await locator.filter({ hasText: text }).waitFor({ timeout });
    return true;
  } catch {
    return false;
  }
}

// Screenshots at both sizes in the given themes, once colour transitions are done.
async function shoot(page, name, themes, fullPage = false) {
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    for (const theme of themes) {
      await page.emulateMedia({ colorScheme: theme });
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(shots, `${name}-${width}-${theme}.png`), fullPage });
    }
  }
}

// The vault's stored record as JSON text, or null when there is none.
const storedRecord = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const q = window.indexedDB.open('quorvial-vault', 1);
        q.onupgradeneeded = () => q.result.createObjectStore('kv');
        q.onerror = () => reject(q.error);
        q.onsuccess = () => {
          const db = q.result;
          const g = db.transaction('kv').objectStore('kv').get('state');
          g.onsuccess = () => {
            db.close();
            resolve(g.result === undefined ? null : JSON.stringify(g.result));
          };
          g.onerror = () => {
            db.close();
            reject(g.error);
          };
        };
      }),
  );

let first;
let second;
let third;
let fourth;
let fifth;
try {
  // A vault is created, auto-saved, found again after a reload and unlocked.
  first = await open();
  let page = first.page;
  const card = vaultCard(page);
  await card.getByRole('button', { name: 'Create vault' }).waitFor();
  await card.getByPlaceholder('Choose a passphrase (12+ characters)').fill(passphrase);
  await card.getByRole('button', { name: 'Create vault' }).click();
  check('a vault is created', await waitText(vaultMessage(page), 'Vault created.'));
  await card.getByLabel('Auto-save while unlocked').check();
  await page.getByRole('button', { name: 'Add note' }).click();
  await page.getByRole('button', { name: 'Add note' }).click();
  await page.getByLabel('Flag submitted claims as unpaid after (days)').fill('45');
  await page.waitForTimeout(2500);
  await page.reload();
  await page.getByTestId('harness-state').waitFor();
  check('after a reload the state is gone from memory', (await state(page)).includes('notes=;'), await state(page));
  await card.getByRole('button', { name: 'Unlock & restore' }).waitFor();
  await card.getByPlaceholder('Vault passphrase').fill(`${passphrase} `);
  await card.getByRole('button', { name: 'Unlock & restore' }).click();
  check('a passphrase with a trailing blank is refused', await waitText(vaultMessage(page), 'Wrong passphrase.'));
  await card.getByPlaceholder('Vault passphrase').fill(passphrase);
  await card.getByRole('button', { name: 'Unlock & restore' }).click();
  check('the vault unlocks', await waitText(vaultMessage(page), 'Vault unlocked and restored.'));
  const restored = await state(page);
  check(
    'auto-save kept the last edits',
    restored.includes('notes=note 1|note 2;') && restored.includes('ghostDays=45'),
    restored,
  );

  // Settings: a day count outside its range keeps the old value.
  await page.getByLabel('Flag submitted claims as unpaid after (days)').fill('400');
  check(
    'a day count out of range is refused',
    await waitText(page.locator('[data-slot="day-field"]'), 'Enter a whole number from 7 to 365. Kept 45.'),
  );
  check('and the stored value stays', (await state(page)).includes('ghostDays=45'));

  // A bundle is exported, the vault wiped.
  await card.getByRole('button', { name: 'Export encrypted bundle' }).click();
  check('a bundle is exported', await waitText(vaultMessage(page), 'Encrypted workspace bundle exported.'));
  const saved = await page.evaluate(() => window.savedFiles);
  const bundle = saved.find((f) => f.name.endsWith('.quorvial.json'));
  check(
    'the bundle file is named by the date',
    /^quorvial_vault_\d{4}-\d{2}-\d{2}\.quorvial\.json$/.test(bundle?.name ?? ''),
    bundle?.name,
  );
  check(
    'the bundle is compact JSON',
    /^\{"v":1,"salt":"[^"]+","iv":"[^"]+","data":"[^"]+"\}$/.test(bundle?.text ?? ''),
  );
  await card.getByRole('button', { name: 'Wipe vault' }).click();
  check('the vault is wiped', await waitText(vaultMessage(page), 'Vault wiped from this browser.'));
  await page.reload();
  await page.getByTestId('harness-state').waitFor();
  check('after wiping a reload offers to create a vault', await waitText(card.getByRole('button'), 'Create vault'));

  // The mapping dialog on a claims CSV: its texts, skip, a template, masking.
  await page.getByRole('button', { name: 'Load claims CSV' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  check('the mapping dialog describes the file', await waitText(dialog, 'claims.csv · 4 rows.'));
  check('an empty header is offered by number', (await dialog.locator('option', { hasText: 'Column 6' }).count()) > 0);
  const confirm = dialog.locator('[data-slot="button"]').last();
  check(
    'with every required field found it offers "Use these columns"',
    (await confirm.textContent()) === 'Use these columns',
    await confirm.textContent(),
  );
  await dialog.getByLabel(/^CPT \/ HCPCS/).selectOption('');
  check(
    'an unmapped CPT names itself on the button',
    (await confirm.textContent()) === 'Map CPT / HCPCS' && (await confirm.isDisabled()),
  );
  await dialog.getByRole('button', { name: 'Skip file' }).click();
  check('skip closes the dialog', (await page.getByRole('dialog').count()) === 0);

  await page.getByRole('button', { name: 'Load claims CSV' }).click();
  await dialog.getByLabel('Template name').fill('Clinic A — Kareo');
  await dialog.getByRole('button', { name: 'Save template' }).click();
  check('a template is saved', await waitText(dialog.getByRole('status'), 'Saved template “Clinic A — Kareo”'));
  await dialog.getByRole('button', { name: 'Use these columns' }).click();
  check(
    'confirming hands the mapping over',
    (await state(page)).includes('confirmed=charge,cpt,dos,memberId,patientName,pcn'),
    await state(page),
  );
  await page.getByLabel('Mask PHI').check();
  await page.getByRole('button', { name: 'Load claims CSV' }).click();
  await dialog.waitFor();
  check('a matching template is recognised', await waitText(dialog, 'Auto-matched template: Clinic A — Kareo'));
  const preview = dialog.locator('[data-slot="csv-preview"]');
  await waitText(preview, 'Name-1');
  const previewText = (await preview.textContent()) ?? '';
  check(
    'with masking on the preview shows tokens, never names or member ids',
    previewText.includes('Name-1') &&
      /MEM-\d/.test(previewText) &&
      !/Doe|Roe|Poe|MBR\d/.test(previewText) &&
      previewText.includes('99214'),
    previewText.slice(0, 160),
  );
  check('the preview shows three rows', (await preview.locator('tbody tr').count()) === 3);
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, 'mapping-1280-light.png') });
  }
  await page.keyboard.press('Escape');
  check('Escape skips the file', (await page.getByRole('dialog').count()) === 0);
  check('no page errors in the first profile', first.problems.length === 0, first.problems.join(' | '));

  // A fresh profile restores the bundle from the restore dialog.
  second = await open();
  page = second.page;
  await page.getByRole('button', { name: 'Open restore dialog' }).click();
  const restoreDialog = page.getByRole('dialog');
  await restoreDialog.waitFor();
  check(
    'without a local vault there is no unlock button',
    (await restoreDialog.getByRole('button', { name: 'Unlock & restore vault' }).count()) === 0,
  );
  await restoreDialog.getByPlaceholder('Vault or bundle passphrase').fill(passphrase);
  await restoreDialog
    .getByLabel('Encrypted bundle file')
    .setInputFiles({ name: bundle.name, mimeType: 'application/json', buffer: Buffer.from(bundle.text) });
  check(
    'the bundle restores in a fresh profile',
    await waitText(restoreDialog.getByRole('status'), 'Imported bundle: 1 workspace.'),
  );
  const carried = await state(page);
  check(
    'with its decisions and settings',
    carried.includes('notes=note 1|note 2;') && carried.includes('ghostDays=45'),
    carried,
  );
  check(
    'importing a bundle does not create a vault',
    !(await page.evaluate(
      () =>
        new Promise((r) => {
          const q = window.indexedDB.open('quorvial-vault', 1);
          q.onupgradeneeded = () => r(false);
          q.onsuccess = () => {
            const db = q.result;
            const has = db.objectStoreNames.contains('kv');
            if (!has) {
              db.close();
              r(false);
              return;
            }
            const g = db.transaction('kv').objectStore('kv').get('state');
            g.onsuccess = () => {
              db.close();
              r(g.result !== undefined);
            };
          };
        }),
    )),
  );
  // With open work the restore dialog says what an import replaces and asks.
  await restoreDialog.getByPlaceholder('Vault or bundle passphrase').fill(passphrase);
  await restoreDialog
    .getByLabel('Encrypted bundle file')
    .setInputFiles({ name: bundle.name, mimeType: 'application/json', buffer: Buffer.from(bundle.text) });
  const over = page.getByRole('alertdialog');
  await over.waitFor({ timeout: 20000 });
  check(
    'the restore dialog asks before an import replaces open work',
    ((await over.textContent()) ?? '').includes('Importing it replaces your 1 workspace (Default Workspace).'),
    await over.textContent(),
  );
  if (shots) await shoot(page, 'restore-import-question', ['light', 'dark']);
  await over.getByRole('button', { name: 'Cancel' }).click();
  check('and Cancel imports nothing', await waitText(restoreDialog.getByRole('status'), 'Nothing was imported.'));
  if (shots) {
    await shoot(page, 'restore', ['light', 'dark']);
    await page.keyboard.press('Escape');
    await shoot(page, 'settings', ['light', 'dark'], true);
    await page.getByRole('button', { name: 'Load claims CSV' }).click();
    await page.getByRole('dialog').waitFor();
    await shoot(page, 'mapping', ['dark']);
  }
  check('no page errors in the second profile', second.problems.length === 0, second.problems.join(' | '));

  // Work done outside the settings tab, then an unlock: nothing is replaced
  // without an answer, and a failed unlock or import changes nothing in
  // memory or in the vault.
  fourth = await open();
  page = fourth.page;
  const card4 = vaultCard(page);
  const message4 = vaultMessage(page);
  const field4 = () => card4.locator('input[type="password"]').first();
  const addNote = () => page.getByRole('button', { name: 'Add note' }).click();
  const relock = async () => {
    await page.getByRole('button', { name: 'Hide settings' }).click();
    await page.getByRole('button', { name: 'Show settings' }).click();
    await card4.getByRole('button', { name: 'Unlock & restore' }).waitFor();
  };
  const unlockWith = async (phrase) => {
    await field4().fill(phrase);
    await card4.getByRole('button', { name: 'Unlock & restore' }).click();
  };
  const answer = async (name) => {
    const question = page.getByRole('alertdialog');
    await question.waitFor({ timeout: 20000 });
    const text = (await question.textContent()) ?? '';
    await question.getByRole('button', { name }).click();
    await question.waitFor({ state: 'detached' });
    return text;
  };
  const saveNow = card4.getByRole('button', { name: 'Save now' });
  const unchanged = async (what, notes, record) => {
    const now = await state(page);
    check(`${what}: the open work stays`, now.includes(`notes=${notes};`), now);
    check(`${what}: the vault record stays byte for byte`, (await storedRecord(page)) === record);
  };

  await card4.getByRole('button', { name: 'Create vault' }).waitFor();
  await addNote();
  await field4().fill(passphrase);
  await card4.getByRole('button', { name: 'Create vault' }).click();
  check('a vault holding one note is created', await waitText(message4, 'Vault created.'));
  await relock();
  await addNote();
  const savedOne = await storedRecord(page);

  await unlockWith('not the passphrase');
  check('a wrong passphrase is refused', await waitText(message4, 'Wrong passphrase.'));
  await unchanged('after a wrong passphrase', 'note 1|note 2', savedOne);

  await unlockWith(passphrase);
  const asked = await answer('Cancel');
  check(
    'unlocking over unsaved work asks, naming it',
    asked.includes('Your current work is not in the vault') && asked.includes('decisions or notes on 1 item'),
    asked,
  );
  check(
    'Cancel says nothing was restored',
    await waitText(message4, 'Nothing was restored; the vault was left as it is.'),
  );
  await unchanged('after Cancel', 'note 1|note 2', savedOne);
  check('and the vault stays locked', await saveNow.isDisabled());

  await unlockWith(passphrase);
  await answer('Keep my work and save it');
  check(
    'Keep saves the open work into the vault',
    await waitText(message4, 'Vault unlocked. Your current work was kept and saved into it.'),
  );
  check('the work stays open', (await state(page)).includes('notes=note 1|note 2;'), await state(page));
  const savedTwo = await storedRecord(page);
  check('the vault record was written', savedTwo !== null && savedTwo !== savedOne);
  check('and the vault is unlocked', !(await saveNow.isDisabled()));

  await relock();
  await addNote();
  const question = page.getByRole('alertdialog');
  await unlockWith(passphrase);
  await question.waitFor();
  if (shots) await shoot(page, 'unlock-question', ['light', 'dark']);
  const replaced = await answer('Restore the vault');
  check(
    'Restore says how many decisions it replaces',
    replaced.includes('Restoring the vault replaces decisions on 1 item with the stored ones.'),
    replaced,
  );
  check('Restore brings the stored state back', await waitText(message4, 'Vault unlocked and restored.'));
  check('with the stored notes only', (await state(page)).includes('notes=note 1|note 2;'), await state(page));
  check('and the vault record as it was', (await storedRecord(page)) === savedTwo);

  // A colleague's bundle imported with auto-save on: the vault keeps the
  // user's own state until an explicit save.
  await card4.getByLabel('Auto-save while unlocked').check();
  await card4.getByRole('button', { name: 'Export encrypted bundle' }).click();
  check('a bundle of two notes is exported', await waitText(message4, 'Encrypted workspace bundle exported.'));
  const colleague = (await page.evaluate(() => window.savedFiles)).find((f) => f.name.endsWith('.quorvial.json'));
  await addNote();
  await page.waitForTimeout(2500);
  const own = await storedRecord(page);
  check('auto-save keeps the third note', own !== savedTwo);
  const pickBundle = (text, name = 'colleague.quorvial.json') =>
    card4
      .getByLabel('Encrypted bundle file')
      .setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  const failures = [
    [
      'a damaged bundle',
      colleague.text.replace(/"data":"(....)/, '"data":"AAAA'),
      'Wrong passphrase for this encrypted bundle.',
    ],
    ['a cut-off bundle', colleague.text.slice(0, 40), 'Invalid Quorvial encrypted workspace bundle.'],
    [
      'a bundle of a newer version',
      colleague.text.replace('{"v":1', '{"v":2'),
      'Invalid Quorvial encrypted workspace bundle.',
    ],
  ];
  for (const [what, text, expected] of failures) {
    await pickBundle(text);
    await page.waitForTimeout(1500);
    check(`${what} is refused`, await waitText(message4, expected), await message4.textContent());
    await unchanged(`after ${what}`, 'note 1|note 2|note 3', own);
  }
  await pickBundle(colleague.text);
  await question.waitFor();
  if (shots) await shoot(page, 'import-question', ['light', 'dark']);
  const replacing = await answer('Replace with the bundle');
  check(
    'the import says what it replaces',
    replacing.includes('Importing it replaces your 1 workspace (Default Workspace)') &&
      replacing.includes('Your decisions or notes on 1 item are not in the bundle and will be replaced.'),
    replacing,
  );
  check('the bundle is imported', await waitText(message4, 'Encrypted workspace bundle imported.'));
  check('its state is open', (await state(page)).includes('notes=note 1|note 2;'), await state(page));
  check('auto-save says it is paused', await page.locator('[data-slot="auto-save-paused"]').isVisible());
  await addNote();
  await page.waitForTimeout(2500);
  check('the vault record stays byte for byte after the import', (await storedRecord(page)) === own);
  await saveNow.click();
  check('an explicit save writes it', await waitText(message4, 'Saved 1 workspace(s).'));
  check('the vault now holds the imported state', (await storedRecord(page)) !== own);
  check('and auto-save runs again', (await page.locator('[data-slot="auto-save-paused"]').count()) === 0);
  check('no page errors with work outside the vault', fourth.problems.length === 0, fourth.problems.join(' | '));

  // A full disk: keeping a day's work cannot be saved, so nothing changes.
  // The browser's quota for the page is cut to 100 kB before its first write.
  fifth = await open();
  page = fifth.page;
  const card5 = vaultCard(page);
  const message5 = vaultMessage(page);
  const cdp = await fifth.context.newCDPSession(page);
  await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 100_000 });
  await card5.getByRole('button', { name: 'Create vault' }).waitFor();
  await page.getByRole('button', { name: 'Add note' }).click();
  await card5.getByPlaceholder('Choose a passphrase (12+ characters)').fill(passphrase);
  await card5.getByRole('button', { name: 'Create vault' }).click();
  check('a small vault fits', await waitText(message5, 'Vault created.'));
  await page.getByRole('button', { name: 'Hide settings' }).click();
  await page.getByRole('button', { name: 'Show settings' }).click();
  await page.getByRole('button', { name: 'Add 2,000 decisions' }).click();
  const small = await storedRecord(page);
  await card5.getByPlaceholder('Vault passphrase').fill(passphrase);
  await card5.getByRole('button', { name: 'Unlock & restore' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Keep my work and save it' }).click();
  check(
    'a save that runs out of space says so',
    await waitText(message5, 'There is not enough disk space to save the vault, so it was left as it was.'),
    await message5.textContent(),
  );
  const kept = await state(page);
  check(
    'after running out of space the open work stays',
    kept.includes('items=2001;') && kept.includes('notes=note 1;'),
    kept,
  );
  check('and the vault record stays byte for byte', (await storedRecord(page)) === small);
  check('and the vault stays locked', await card5.getByRole('button', { name: 'Save now' }).isDisabled());
  check('no page errors when out of space', fifth.problems.length === 0, fifth.problems.join(' | '));

  // The real page with the sample data: the settings tab changes the analysis.
  third = await open({ width: 1280, height: 800 }, `http://127.0.0.1:${port}/index.html?demo=1`, '[role="tab"]');
  page = third.page;
  const queueTab = page.getByRole('tab', { name: /^Recovery queue/ });
  await queueTab.waitFor({ timeout: 30000 });
  const before = (await queueTab.textContent()) ?? '';
  await page.getByRole('tab', { name: 'Settings & vault' }).click();
  await page.locator('[data-slot="settings-view"]').waitFor();
  check(
    'the settings tab shows the three cards',
    (await page.locator('[data-slot="settings-view"] > *').count()) === 3,
  );
  await page.getByLabel('Flag submitted claims as unpaid after (days)').fill('365');
  let after = before;
  for (let i = 0; i < 40 && after === before; i++) {
    await page.waitForTimeout(250);
    after = (await queueTab.textContent()) ?? '';
  }
  check('a longer unpaid window changes the recovery queue', after !== before, `${before} → ${after}`);
  await vaultCard(page).getByPlaceholder('Choose a passphrase (12+ characters)').fill(passphrase);
  await vaultCard(page).getByRole('button', { name: 'Create vault' }).click();
  check('a vault is created from the real settings tab', await waitText(vaultMessage(page), 'Vault created.'));
  check('no page errors on the real page', third.problems.length === 0, third.problems.join(' | '));
} catch (error) {
  check('the vault browser test ran', false, error instanceof Error ? (error.stack ?? error.message) : String(error));
} finally {
  await first?.context.close().catch(() => undefined);
  await second?.context.close().catch(() => undefined);
  await third?.context.close().catch(() => undefined);
  await fourth?.context.close().catch(() => undefined);
  await fifth?.context.close().catch(() => undefined);
  await server.close();
  for (const dir of profiles) rmSync(dir, { recursive: true, force: true });
}

finish();
