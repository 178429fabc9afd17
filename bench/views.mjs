// How fast the recovery views answer on a practice-sized corpus, in Debian's
// Chromium with the real engine worker: from a filter change and from a
// search keystroke to the first screen of the queue and of the claims list
// drawn with the new rows, and from a click on a claim to the open drawer.
// Goal: 100 ms each. Prints milliseconds (median and worst of --runs).
//   node bench/views.mjs [--files 500] [--claims 100] [--seed 1] [--runs 5] [DIR]
// Without DIR the corpus is generated (seeded, by quorvial-corpus) under
// bench/corpus/. Needs the native build (for the generator), the wasm build
// and `npm ci` in desktop/.
import { readdirSync } from 'node:fs';

import { openBenchPage } from './benchPage.mjs';
import { args, option, practiceCorpus } from './common.mjs';
import { longestTasks, traceMainThread } from './mainThread.mjs';

const files = Number(option('--files', '500'));
const claims = Number(option('--claims', '100'));
const seed = option('--seed', '1');
const runs = Number(option('--runs', '5'));
const dir = args[0] ?? practiceCorpus(files, claims, seed);
const names = readdirSync(dir)
  .filter((name) => /\.(835|837|277|999)$/.test(name))
  .sort();

const { page, base, close } = await openBenchPage(dir);

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0).padStart(5)} ms   worst ${sorted.at(-1).toFixed(0).padStart(5)} ms`;
};

// Time from an action (run in the page) until the list has asked the engine
// and drawn its answer (its card is busy, then not), then one more frame:
// what the user sees.
const timeToList = (page, action) =>
  page.evaluate(
    (actionText) =>
      new Promise((resolve, reject) => {
        const card = document.querySelector('[aria-busy]');
        let busy = false;
        const started = performance.now();
        const observer = new MutationObserver(() => {
          if (card.getAttribute('aria-busy') === 'true') busy = true;
          else if (busy) {
            observer.disconnect();
            requestAnimationFrame(() => resolve(performance.now() - started));
          }
        });
        observer.observe(card, {
          attributes: true,
          attributeFilter: ['aria-busy'],
        });
        setTimeout(() => reject(new Error(`no answer drawn after: ${actionText}`)), 30000);
        new Function(actionText)();
      }),
    action,
  );

// Time from an action until `ready` holds, then one more frame.
const timeTo = (page, action, ready) =>
  page.evaluate(
    ([actionText, readyText]) =>
      new Promise((resolve, reject) => {
        const done = new Function(readyText);
        const started = performance.now();
        new Function(actionText)();
        const poll = () => {
          if (done()) requestAnimationFrame(() => resolve(performance.now() - started));
          else if (performance.now() - started > 30000) reject(new Error(`never ready: ${readyText}`));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [action, ready],
  );

try {
  const urls = names.map((name) => `${base}corpus/${name}`);
  const loaded = await page.evaluate((list) => window.benchLoad(list), urls);
  console.log(
    `corpus: ${loaded.files} files, ${loaded.claims} claims, ${loaded.items} work items; read and analysed in ${loaded.ms} ms`,
  );

  // Sets a select or a text box as React sees a user do it.
  const setValue = (selector, value) => `
    const el = document.querySelector(${JSON.stringify(selector)});
    const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, ${JSON.stringify(value)});
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));`;

  for (const view of ['queue', 'claims']) {
    const engineOnly = [];
    for (let run = 0; run < runs; run++)
      for (const text of ['', '9', '99'])
        engineOnly.push(await page.evaluate(([v, t]) => window.benchEngineOnly(v, t), [view, text]));
    console.log(`${view.padEnd(6)} the engine's answer alone         ${stats(engineOnly)}`);
    await page.evaluate((v) => window.benchShow(v), view);
    const rowSlot = view === 'queue' ? 'queue-row' : 'claim-row';
    await page.waitForSelector(`[data-slot="${rowSlot}"]`, { timeout: 60000 });
    const filterSelector = view === 'queue' ? 'select[aria-label="Status"]' : 'select[aria-label="Outcome"]';
    const filterValues = view === 'queue' ? ['all', 'open'] : ['denial', 'all'];
    const searchSelector =
      view === 'queue' ? 'input[aria-label="Search the queue"]' : 'input[aria-label="Search claims"]';
    const filter = [];
    const search = [];
    for (let run = 0; run < runs; run++) {
      for (const value of filterValues) filter.push(await timeToList(page, setValue(filterSelector, value)));
      search.push(await timeToList(page, setValue(searchSelector, '9')));
      search.push(await timeToList(page, setValue(searchSelector, '99')));
      await timeToList(page, setValue(searchSelector, ''));
    }
    console.log(`${view.padEnd(6)} filter change → first screen   ${stats(filter)}`);
    console.log(`${view.padEnd(6)} search keystroke → first screen ${stats(search)}`);
  }

  // The claims list is shown: a row click to the open drawer with its raw segments.
  const drawer = [];
  const drawerTrace = await traceMainThread(page.context(), page);
  for (let run = 0; run < runs; run++) {
    drawer.push(
      await timeTo(
        page,
        // Only the rows in view are drawn: a different one each run among them.
        `const rows = document.querySelectorAll('[data-slot="claim-row"]'); rows[${run * 7} % rows.length].click();`,
        `return document.querySelector('[data-slot="raw-segments"] div') !== null;`,
      ),
    );
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-slot="claim-drawer"]', {
      state: 'detached',
    });
  }
  const drawerTasks = await drawerTrace.stop();
  console.log(`claims row click → open drawer       ${stats(drawer)}`);
  console.log(`  first open ${Math.round(drawer[0])} ms; page's thread, traced: ${longestTasks(drawerTasks)}`);
  console.log('goal: 100 ms each');
} finally {
  await close();
}
