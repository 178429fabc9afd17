// How fast the payments view answers on a practice-sized corpus, in Debian's
// Chromium with the real engine worker, its deposits tied out against a
// statement with a deposit for nine payments in ten: the engine's answer to
// a page of cards alone, the view's first cards on screen, and a jump far
// down the list to its cards drawn; with the page thread's longest task
// meanwhile. Goal: a page within 50 ms. Prints milliseconds (median and worst
// of --runs). With --shots DIR it leaves screenshots of the view (light at
// 1280×800, dark at 1920×1080).
//   node bench/payments.mjs [--files 500] [--claims 100] [--seed 1] [--runs 5] [--shots DIR] [DIR]
// Without DIR the corpus is generated (seeded, by quorvial-corpus) under
// bench/corpus/. Needs the native build (for the generator), the wasm build
// and `npm ci` in desktop/.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { corpusNames, openBenchPage, stats } from './benchPage.mjs';
import { args, option, practiceCorpus } from './common.mjs';

const files = Number(option('--files', '500'));
const claims = Number(option('--claims', '100'));
const seed = option('--seed', '1');
const runs = Number(option('--runs', '5'));
const shots = option('--shots', '');
const dir = args[0] ?? practiceCorpus(files, claims, seed);
const names = corpusNames(dir);

const { page, base, close } = await openBenchPage(dir);

// Time from an action (run in the page) until `ready` holds, then one more
// frame, with the longest task of the page's thread in between.
const timeTo = (action, ready) =>
  page.evaluate(
    ([actionText, readyText]) =>
      new Promise((resolve, reject) => {
        let longest = 0;
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
        });
        observer.observe({ type: 'longtask' });
        const done = new Function(readyText);
        const started = performance.now();
        new Function(actionText)();
        const poll = () => {
          if (done())
            requestAnimationFrame(() => {
              observer.disconnect();
              resolve({ ms: performance.now() - started, longest });
            });
          else if (performance.now() - started > 30000) reject(new Error(`never ready: ${readyText}`));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [action, ready],
  );

// Cards drawn with their bank badges, none still waiting for its record.
const cardsDrawn = `
  const box = document.querySelector('[data-slot="payments-scroll"]');
  if (!box || box.getAttribute('aria-busy') === 'true') return false;
  const cards = box.querySelectorAll('[data-slot="payment-card"]');
  return cards.length > 0 && box.querySelectorAll('[data-slot="bank-badge"]').length === cards.length &&
    box.querySelectorAll('[aria-hidden][class*="rounded-xl"]').length === 0;`;

try {
  const urls = names.map((name) => `${base}corpus/${name}`);
  const loaded = await page.evaluate((list) => window.benchLoad(list), urls);
  console.log(
    `corpus: ${loaded.files} files, ${loaded.claims} claims, ${loaded.items} work items; read and analysed in ${loaded.ms} ms`,
  );

  const engineOnly = [];
  for (let run = 0; run < runs; run++)
    for (const where of [0, 0.5, 0.99]) engineOnly.push(await page.evaluate((w) => window.benchPaymentsPage(w), where));
  console.log(`the engine's page of 20 cards with matches   ${stats(engineOnly)}`);

  const first = await timeTo(`window.benchShow('payments');`, cardsDrawn);
  const total = await page.evaluate(() =>
    document.querySelector('[data-slot="payments-scroll"]').getAttribute('data-listed'),
  );
  console.log(
    `${total} payments; show the view → first cards   ${first.ms.toFixed(0).padStart(5)} ms   longest task ${first.longest.toFixed(0)} ms`,
  );

  const jumps = [];
  let longest = 0;
  for (let run = 0; run < runs; run++)
    for (const where of [0.5, 0.9, 0.1]) {
      const r = await timeTo(
        `const box = document.querySelector('[data-slot="payments-scroll"]');
         box.scrollTop = (box.scrollHeight - box.clientHeight) * ${where} + ${run * 997};`,
        cardsDrawn,
      );
      jumps.push(r.ms);
      longest = Math.max(longest, r.longest);
    }
  console.log(`jump down the list → its cards drawn         ${stats(jumps)}   longest task ${longest.toFixed(0)} ms`);
  console.log('goal: 50 ms');

  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.evaluate(() => {
      document.querySelector('[data-slot="payments-scroll"]').scrollTop = 0;
    });
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(shots, 'payments-corpus-light-1280.png') });
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.evaluate(() => {
      document.documentElement.style.colorScheme = 'dark';
    });
    await page.evaluate(() => {
      document.querySelector('[data-slot="payments-scroll"]').scrollTop = 40000;
    });
    await page.waitForTimeout(800);
    await page.screenshot({ path: join(shots, 'payments-corpus-dark-1920.png') });
  }
} finally {
  await close();
}
