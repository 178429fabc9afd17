// Browser checks of how the views are laid out on the built page, at
// 1280×800 and 1920×1080: on a corpus whose items have all passed their
// deadline, the queue's deadline badges never run under the codes cell and
// no code chip is cut; the tables use the window's width and names get the
// room a row has, whole on hover; every placeholder fits its box; counts of
// 1,000 and more carry thousands separators; a row of key-figure cards has
// its amounts on one line and an eight-figure sum inside its card. The
// corpus is two made 835s of 1,200 and 300 denied claims paid in 2023.
// With SHOTS=<dir> it also saves screenshots of the dashboard, queue, claims
// and payments, both sizes and schemes, with this corpus and the sample data.
//   node tests/browser/screens.mjs
import { Buffer } from 'node:buffer';

import { remitText } from './fixtures.mjs';
import { runBrowserTest, until } from './launch.mjs';

const sizes = [
  [1280, 800],
  [1920, 1080],
];
const longPayer = 'NORTHWIND HEALTH PLAN (DEMO COMMERCIAL)';
const old = { deniedEvery: 1, serviceDate: '20230105', paymentDate: '20230210' };
const corpus = [
  { name: 'northwind.835', text: remitText({ claims: 1200, payer: longPayer, baseCharge: 9000, ...old }) },
  { name: 'blueharbor.835', text: remitText({ claims: 300, payer: 'BLUEHARBOR PPO', trace: 'TRACE0002', ...old }) },
];

await runBrowserTest(async ({ page, base, check, problems }) => {
  const shots = process.env.SHOTS;
  const tab = (name) => page.getByRole('tab', { name });
  const queueTab = tab(/^Recovery queue \(/);
  const resize = async ([width, height]) => {
    await page.setViewportSize({ width, height });
    // The tables read their box's width when it is resized.
    await page.waitForTimeout(300);
  };
  const shot = async (name) => {
    if (!shots) return;
    for (const size of sizes) {
      await resize(size);
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        // Buttons ease their colours over 150 ms.
        await page.waitForTimeout(400);
        await page.screenshot({ path: `${shots}/${name}-${size[0]}-${scheme}.png` });
      }
    }
    await page.emulateMedia({ colorScheme: null });
    await resize(sizes[0]);
  };

  // Every placeholder on screen fits its box: its text, in the box's font,
  // no wider than the box less its padding.
  const cutPlaceholders = () =>
    page.evaluate(() => {
      const context = document.createElement('canvas').getContext('2d');
      const cut = [];
      for (const input of document.querySelectorAll('input[placeholder]')) {
        if (input.offsetParent === null || input.value !== '') continue;
        const style = getComputedStyle(input);
        context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        if (context.measureText(input.placeholder).width > room + 0.5) cut.push(input.placeholder);
      }
      return cut;
    });

  // Elements whose text is cut (wider than their box) without the whole text in a title.
  const cutWithoutTitle = (selector) =>
    page.evaluate((sel) => {
      const cut = [];
      for (const el of document.querySelectorAll(sel)) {
        if (el.scrollWidth > el.clientWidth + 1 && el.getAttribute('title') !== el.textContent)
          cut.push(el.textContent);
      }
      return cut;
    }, selector);

  await page.goto(`${base}index.html`);
  await page
    .locator('input[type="file"]')
    .setInputFiles(corpus.map((f) => ({ name: f.name, mimeType: 'text/plain', buffer: Buffer.from(f.text) })));
  await tab('Dashboard').waitFor({ timeout: 60000 });

  // Counts on screen.
  await until('the queue tab to count its items', async () => /\(1,500\)$/.test((await queueTab.textContent()) ?? ''));
  check('the queue tab counts 1,500 items', (await queueTab.textContent()) === 'Recovery queue (1,500)');
  const summary = (await page.locator('[data-slot="summary"]').textContent()) ?? '';
  check(
    'the toolbar summary separates thousands',
    summary.startsWith('2 ERA files · 2 payments · 1,500 claims'),
    summary,
  );
  await until('the key figures', async () => (await page.locator('[data-slot="kpi-hint"]').count()) > 0);
  const hints = (await page.locator('[data-slot="kpi-hint"]').allTextContents()).join(' | ');
  check('the dashboard counts 1,500 items', /\b1,500 (work )?items\b/.test(hints), hints);
  const byType = (await page.locator('[data-slot="by-type"]').textContent()) ?? '';
  check('the queue by type counts 1,500 denials', byType.includes('Denial1,500'), byType.slice(0, 80));
  const patterns = (await page.locator('[data-slot="patterns"]').textContent()) ?? '';
  check('a pattern counts 1,200 lines', patterns.includes('1,200 lines'), patterns.slice(0, 200));

  // Key figures: amounts on one line across a row, an eight-figure sum inside its card.
  for (const size of sizes) {
    await resize(size);
    const cards = await page.evaluate(() =>
      [...document.querySelectorAll('[data-slot="totals"] [data-slot="kpi-card"]')].map((card) => {
        const value = card.querySelector('[data-slot="kpi-value"]');
        const money = value.firstElementChild ?? value;
        const box = card.getBoundingClientRect();
        const amount = money.getBoundingClientRect();
        const padding = parseFloat(getComputedStyle(card).paddingRight);
        return {
          top: Math.round(box.top),
          valueTop: Math.round(amount.top),
          inside: amount.right <= box.right - padding + 0.5,
          text: money.textContent,
        };
      }),
    );
    const rows = new Map();
    for (const card of cards) rows.set(card.top, [...(rows.get(card.top) ?? []), card.valueTop]);
    check(
      `key figures at ${size[0]}: the amounts of a row of cards stand on one line`,
      cards.length === 6 && [...rows.values()].every((tops) => new Set(tops).size === 1),
      JSON.stringify([...rows.values()]),
    );
    check(
      `key figures at ${size[0]}: every amount fits its card, "$10,875,000.00" too`,
      cards.every((c) => c.inside) && cards.some((c) => c.text === '$10,875,000.00'),
      cards.map((c) => `${c.text}${c.inside ? '' : ' (out)'}`).join(' '),
    );
    check(
      `dashboard at ${size[0]}: every placeholder fits`,
      (await cutPlaceholders()).length === 0,
      (await cutPlaceholders()).join(' | '),
    );
  }
  // The desktop program's web view leaves its 10-pixel scroll bar out of the
  // width its media queries see: a window of 1280 has the layout of 1280 there.
  await resize([1270, 800]);
  const fourUp = await page
    .locator('[data-slot="key-figures"]')
    .evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(' ').length);
  check('key figures at 1280 less the scroll bar: four cards in a row', fourUp === 4, `${fourUp} columns`);
  await resize(sizes[0]);
  await shot('corpus-dashboard');

  // The toolbar: one line at 1920 with every export on it, the buttons in
  // one row of their own at 1280; every export either on the bar or in the
  // "More" menu, which opens from the keyboard.
  const exportLabels = [
    'Excel (6 tabs)',
    'CSV',
    'Custom CSV Layouts',
    'Client Monthly PDF',
    'Deadlines .ics',
    'Raw X12',
  ];
  const toolbarRows = () =>
    page.evaluate(() => {
      const bar = document.querySelector('[data-slot="toolbar"]');
      const box = bar.getBoundingClientRect();
      const items = [...bar.querySelectorAll('[data-slot="toolbar-info"] > *, [data-slot="toolbar-actions"] > *')].map(
        (el) => el.getBoundingClientRect(),
      );
      const tops = new Set(items.map((r) => Math.round(r.top + r.height / 2)));
      return {
        layout: bar.dataset.layout,
        rows: tops.size,
        outside: items.filter((r) => r.left < box.left - 0.5 || r.right > box.right + 0.5).length,
        onBar: [...bar.querySelectorAll('[data-slot="toolbar-actions"] button')].map((b) => b.textContent),
        summaryLines: new Set(
          [...bar.querySelectorAll('[data-slot="summary"] [data-summary-piece]')].map((piece) =>
            Math.round(piece.getBoundingClientRect().top),
          ),
        ).size,
      };
    });
  for (const [size, rowsWanted] of [
    [sizes[1], 1],
    [sizes[0], 2],
  ]) {
    await resize(size);
    const bar = await toolbarRows();
    check(
      `toolbar at ${size[0]}: ${rowsWanted === 1 ? 'one line' : 'the buttons in a row of their own'}, nothing outside it`,
      bar.rows === rowsWanted && bar.outside === 0 && bar.layout === (rowsWanted === 1 ? 'line' : 'rows'),
      JSON.stringify(bar),
    );
    const more = page.locator('[data-slot="toolbar-more"]');
    let inMenu = [];
    if ((await more.count()) > 0) {
      await more.focus();
      await page.keyboard.press('Enter');
      const menu = page.getByRole('menu');
      await menu.waitFor();
      inMenu = await menu.getByRole('menuitem').allTextContents();
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'hidden' });
      check(
        `toolbar at ${size[0]}: the menu gives the focus back to "More"`,
        await more.evaluate((el) => el === document.activeElement),
      );
    }
    if (rowsWanted === 1)
      check(
        `toolbar at ${size[0]}: every export on the bar, the summary in two lines at most`,
        inMenu.length === 0 && !bar.onBar.includes('More') && bar.summaryLines <= 2,
        `${bar.summaryLines} summary lines · menu: ${inMenu.join(', ')}`,
      );
    const reachable = exportLabels.filter((label) => bar.onBar.includes(label) || inMenu.includes(label));
    check(
      `toolbar at ${size[0]}: every export is on the bar or in "More", once`,
      reachable.length === exportLabels.length &&
        bar.onBar.filter((t) => exportLabels.includes(t)).length + inMenu.length === exportLabels.length,
      `bar: ${bar.onBar.join(', ')} · menu: ${inMenu.join(', ')}`,
    );
  }

  // The queue: every item expired.
  await queueTab.click();
  const rows = page.locator('[data-slot="queue-row"]');
  await rows.first().waitFor({ timeout: 30000 });
  const totals = (await page.locator('[data-slot="queue-totals"]').textContent()) ?? '';
  check('the queue totals count 1,500 items', totals.startsWith('1,500 items · '), totals);
  const chips = (await page.locator('[data-slot="cluster-chips"]').textContent()) ?? '';
  check('a cluster chip counts (1,200)', chips.includes(`${longPayer} (1,200)`), chips);
  for (const size of sizes) {
    await resize(size);
    const layout = await page.evaluate(() => {
      const box = document.querySelector('[data-slot="queue-scroll"]');
      const table = box.querySelector('table');
      const main = document.querySelector('main');
      const faults = [];
      let expired = 0;
      for (const row of box.querySelectorAll('[data-slot="queue-row"]')) {
        const deadline = row.querySelector('[data-slot="deadline-cell"]');
        const codes = row.querySelector('[data-slot="codes-cell"]');
        const badge = deadline.querySelector('[data-slot="deadline-badge"]').getBoundingClientRect();
        const deadlineBox = deadline.getBoundingClientRect();
        const codesBox = codes.getBoundingClientRect();
        const rowBox = row.getBoundingClientRect();
        const position = row.firstElementChild.textContent;
        if (/^Expired \d+d ago$/.test(deadline.querySelector('[data-slot="deadline-badge"]').textContent)) expired++;
        if (badge.right > codesBox.left || badge.right > deadlineBox.right)
          faults.push(`#${position}: the deadline badge runs to ${badge.right}, the codes start at ${codesBox.left}`);
        for (const chip of codes.querySelectorAll('[data-slot="badge"]')) {
          const c = chip.getBoundingClientRect();
          if (c.right > codesBox.right + 0.5 || c.bottom > rowBox.bottom + 0.5 || c.top < rowBox.top - 0.5)
            faults.push(`#${position}: the chip ${chip.textContent} is cut`);
        }
        if (rowBox.height > 61) faults.push(`#${position}: the row grew to ${rowBox.height}px`);
      }
      return {
        faults,
        expired,
        drawn: box.querySelectorAll('[data-slot="queue-row"]').length,
        sideways: box.scrollWidth - box.clientWidth,
        tableWidth: table.getBoundingClientRect().width,
        boxWidth: box.clientWidth,
        mainWidth: main.getBoundingClientRect().width,
      };
    });
    check(
      `queue at ${size[0]}: every drawn item is expired`,
      layout.drawn > 0 && layout.expired === layout.drawn,
      `${layout.expired} of ${layout.drawn}`,
    );
    check(
      `queue at ${size[0]}: no deadline badge under the codes, no chip cut`,
      layout.faults.length === 0,
      layout.faults.slice(0, 3).join(' | '),
    );
    check(
      `queue at ${size[0]}: the table fills its box and does not scroll sideways`,
      layout.sideways === 0 && Math.abs(layout.tableWidth - layout.boxWidth) <= 1,
      `table ${layout.tableWidth}, box ${layout.boxWidth}, sideways ${layout.sideways}`,
    );
    check(
      `queue at ${size[0]}: the content uses the window's width`,
      layout.mainWidth >= size[0] - 20,
      `${layout.mainWidth} of ${size[0]}`,
    );
    // Typical payer names fit the payer column (the longest cut after
    // "Shield"), and no other cell runs out of its column.
    const columns = await page.evaluate(() => {
      const context = document.createElement('canvas').getContext('2d');
      const payer = document.querySelector('[data-slot="queue-row"] td:nth-child(3) > div');
      const style = getComputedStyle(payer);
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const names = ['UnitedHealthcare', 'Blue Cross Blue Shield'];
      const overflowing = [];
      for (const row of document.querySelectorAll('[data-slot="queue-row"]'))
        for (const td of row.children)
          if (td.scrollWidth > td.clientWidth + 1)
            overflowing.push(`${row.firstElementChild.textContent}:${td.cellIndex}`);
      return {
        room: payer.clientWidth,
        cut: names.filter((name) => context.measureText(name).width > payer.clientWidth),
        overflowing,
      };
    });
    check(
      `queue at ${size[0]}: "UnitedHealthcare" and "Blue Cross Blue Shield" fit the payer column`,
      columns.cut.length === 0,
      `${columns.room}px; cut: ${columns.cut.join(', ')}`,
    );
    check(
      `queue at ${size[0]}: no cell runs out of its column`,
      columns.overflowing.length === 0,
      columns.overflowing.slice(0, 5).join(' '),
    );
    check(
      `queue at ${size[0]}: a cut payer or patient shows whole on hover`,
      (await cutWithoutTitle('[data-slot="queue-row"] .truncate')).length === 0,
    );
    check(
      `queue at ${size[0]}: a cut column heading shows whole on hover`,
      (await cutWithoutTitle('[data-slot="queue-scroll"] thead th')).length === 0,
      (await cutWithoutTitle('[data-slot="queue-scroll"] thead th')).join(' | '),
    );
    check(
      `queue at ${size[0]}: every placeholder fits`,
      (await cutPlaceholders()).length === 0,
      (await cutPlaceholders()).join(' | '),
    );
  }
  // An open item's code lines: the texts start in one column right of the
  // codes, and a long one wraps under its own start.
  await rows.first().click();
  await page.locator('[data-slot="code-line"]').first().waitFor();
  for (const size of sizes) {
    await resize(size);
    const lines = await page.evaluate(() =>
      [...document.querySelectorAll('[data-slot="code-line"]')].map((line) => {
        const code = line.firstElementChild.getBoundingClientRect();
        const text = line.querySelector('[data-slot="code-text"]').getBoundingClientRect();
        return { code: code.right, left: Math.round(text.left) };
      }),
    );
    check(
      `queue detail at ${size[0]}: the code lines' texts start in one column, right of the codes`,
      lines.length >= 2 && new Set(lines.map((l) => l.left)).size === 1 && lines.every((l) => l.code <= l.left),
      JSON.stringify(lines),
    );
  }
  await rows.first().click();
  await resize(sizes[1]);
  const payerCell = rows.first().locator('td').nth(2).locator('div');
  check(
    'queue at 1920: the long payer name is shown whole',
    await payerCell.evaluate((el) => el.scrollWidth <= el.clientWidth && el.textContent.length > 30),
  );
  await resize(sizes[0]);
  await shot('corpus-queue');

  // The claims list.
  await tab('Claims').click();
  const claimRows = page.locator('[data-slot="claim-row"]');
  await claimRows.first().waitFor({ timeout: 30000 });
  check(
    'the claims count separates thousands',
    (await page.locator('[data-slot="claims-count"]').textContent()) === '1,500 claims',
  );
  check(
    'the claims list says how many are not shown',
    await page.getByRole('button', { name: 'Show more (1,300 remaining)' }).isVisible(),
  );
  for (const size of sizes) {
    await resize(size);
    check(
      `claims at ${size[0]}: a cut name shows whole on hover`,
      (await cutWithoutTitle('[data-slot="claim-row"] td, [data-slot="claim-row"] td > div')).length === 0,
      (await cutWithoutTitle('[data-slot="claim-row"] td, [data-slot="claim-row"] td > div')).slice(0, 3).join(' | '),
    );
    check(
      `claims at ${size[0]}: a cut column heading shows whole on hover`,
      (await cutWithoutTitle('[data-slot="claims-scroll"] thead th')).length === 0,
      (await cutWithoutTitle('[data-slot="claims-scroll"] thead th')).join(' | '),
    );
    const sideways = await page
      .locator('[data-slot="claims-scroll"]')
      .evaluate((box) => box.scrollWidth - box.clientWidth);
    check(`claims at ${size[0]}: the table does not scroll sideways`, sideways === 0, `${sideways}px`);
  }
  await resize(sizes[1]);
  check(
    'claims at 1920: the long payer name is shown whole',
    await claimRows
      .first()
      .locator('td')
      .nth(2)
      .locator('div')
      .evaluate((el) => el.scrollWidth <= el.clientWidth),
  );
  await resize(sizes[0]);
  await shot('corpus-claims');

  // The payments view.
  await tab('Payments & bank').click();
  await page.locator('[data-slot="payment-card"]').first().waitFor({ timeout: 30000 });
  const figures = (await page.locator('[data-slot="payment-card"]').first().textContent()) ?? '';
  check('a payment card counts 1,200 claims', figures.includes('ΣCLP04 (1,200 claims)'), figures.slice(0, 160));
  await shot('corpus-payments');

  // The other tabs' placeholders, at 1280.
  for (const name of ['Fee schedules & baselines', 'Code library', 'Settings & vault']) {
    await tab(name).click();
    await page.waitForTimeout(300);
    const cut = await cutPlaceholders();
    check(`"${name}": every placeholder fits at 1280`, cut.length === 0, cut.join(' | '));
    if (name === 'Code library')
      check(
        'the code library counts its remark codes with a separator',
        await page.getByText('RARC (1,112 of 1,112)').isVisible(),
      );
  }

  // The sample data: its outcome labels are longer than the claims list's
  // narrowest outcome column; then the screenshots.
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.goto(`${base}index.html?demo=1`);
  await tab('Dashboard').waitFor({ timeout: 30000 });
  await tab('Claims').click();
  await claimRows.first().waitFor();
  await page.getByLabel('Outcome').selectOption({ label: 'Suspected underpayment' });
  await until('the claims with an underpayment', async () =>
    (await claimRows.first().textContent())?.includes('Suspected underpayment'),
  );
  for (const size of sizes) {
    await resize(size);
    const outside = await page.evaluate(() =>
      [...document.querySelectorAll('[data-slot="claim-row"] td [data-slot="badge"]')].flatMap((badge) => {
        const td = badge.closest('td');
        const room = td.getBoundingClientRect().right - parseFloat(getComputedStyle(td).paddingRight);
        return badge.getBoundingClientRect().right > room + 0.5 ? [badge.textContent] : [];
      }),
    );
    check(
      `sample claims at ${size[0]}: every badge stays inside its cell`,
      outside.length === 0,
      [...new Set(outside)].join(' | '),
    );
  }
  await page.getByLabel('Outcome').selectOption({ label: 'All outcomes' });
  if (shots) {
    await tab('Dashboard').click();
    await page.locator('[data-slot="kpi-card"]').first().waitFor();
    await shot('demo-dashboard');
    await queueTab.click();
    await rows.first().waitFor();
    await shot('demo-queue');
    await tab('Claims').click();
    await claimRows.first().waitFor();
    await shot('demo-claims');
    await tab('Payments & bank').click();
    await page.locator('[data-slot="payment-card"]').first().waitFor();
    await shot('demo-payments');
  }

  check('no errors and no policy violations', problems.length === 0, problems.join(' | '));
});
