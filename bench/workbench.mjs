// The workbench in Chromium with a large corpus: the 835s and their 837s
// picked at once on the built page (or in picks of `--drop` files), then the
// figures printed, never asserted:
//   - time from the first drop to the analysed dashboard (goal ≤ 2 s),
//   - time of a re-analysis after a workspace change (goal ≤ 0.3 s),
//   - the longest main-thread task of the page's own from the drop to the dashboard, and at start-up
//     (goal ≤ 50 ms); the browser's own task that takes in the picked files is printed apart, and
//     start-up is also measured in a browser no debugger is attached to (see startUp.mjs),
//   - the memory of the page's renderer (page and engine worker together; goal ≤ 1 GB).
// node bench/workbench.mjs [--files 500] [--claims 100] [--drop N]   (needs desktop/dist and build/native/bin/quorvial-corpus)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { bin, option, rendererPids, rendererRss, root } from './common.mjs';
import { longestTasks, pickIntake, traceMainThread } from './mainThread.mjs';
import { startUpWithoutDebugger } from './startUp.mjs';

const desktop = join(root, 'desktop');
const { browserPath, launchChromium } = await import(join(desktop, 'tests', 'browser', 'chromium.mjs'));
const { answerHostCommands, hostPolicy, servePage } = await import(join(desktop, 'tests', 'browser', 'launch.mjs'));

const files = Number(option('--files', '500'));
const claims = Number(option('--claims', '100'));
// Files per pick; all of them in one pick unless given.
const dropSize = Number(option('--drop', '0'));
const corpus = join(root, 'bench', 'corpus', `workbench-${files}x${claims}`);
if (!existsSync(join(desktop, 'dist', 'index.html'))) {
  console.error('desktop/dist is not built; run `npm run build` in desktop/ first.');
  process.exit(2);
}
if (!existsSync(corpus)) {
  mkdirSync(corpus, { recursive: true });
  execFileSync(join(bin, 'quorvial-corpus'), [
    '--seed',
    '1',
    '--files',
    String(files),
    '--claims',
    String(claims),
    corpus,
  ]);
}
const names = readdirSync(corpus)
  .filter((n) => n.endsWith('.835') || n.endsWith('.837'))
  .sort();
// Paths, not buffers: the browser reads the files itself, as from a real drop.
const payloads = names.map((name) => join(corpus, name));
const megabytes = payloads.reduce((n, p) => n + statSync(p).size, 0) / 1e6;

const plainStartUps = await startUpWithoutDebugger({ browserPath, dist: join(desktop, 'dist'), policy: hostPolicy() });

const { server, base: url } = await servePage();
const userData = mkdtempSync(join(tmpdir(), 'quorvial-bench-'));
const context = await launchChromium(userData, { viewport: { width: 1280, height: 800 } });
try {
  const page = context.pages()[0] ?? (await context.newPage());
  // The host's commands answered as by an idle host: in a plain browser the
  // page's calls to it would each raise a policy error in the console.
  await page.addInitScript(answerHostCommands);
  await page.addInitScript(() => {
    // The long tasks, and when the picker's change event came: the browser
    // sends it at the end of its own long task that takes in the files.
    window.__longTasks = [];
    window.__picks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: 'longtask', buffered: true });
    document.addEventListener('change', () => window.__picks.push(performance.now()), true);
  });
  const startUp = await traceMainThread(context, page);
  await page.goto(`${url}index.html`);
  await page.locator('[data-slot="landing"]').waitFor();
  await page.waitForTimeout(1000);
  const startUpTasks = await startUp.stop();
  await page.evaluate(() => {
    window.__longTasks = [];
  });
  // Playwright puts its own script into the page on its first wait; done
  // here, it does not take the page's thread during the drop.
  await page.waitForFunction(() => true);

  const dropTrace = await traceMainThread(context, page);
  const started = Date.now();
  const step = dropSize > 0 ? dropSize : payloads.length;
  for (let i = 0; i < payloads.length; i += step)
    await page.setInputFiles('[data-slot="file-picker"]', payloads.slice(i, i + step));
  const wanted = `${Math.min(files, 500)} ERA file`;
  // The dashboard counts once its key figures are drawn (an amount still to
  // come shows "—"); the page notes the time it saw it (the same clock as
  // Date.now() here), so waiting for the answer adds nothing.
  const shown = await page.waitForFunction(
    (text) =>
      ((document.querySelector('[data-slot="summary"]')?.textContent?.startsWith(text) &&
        !document.querySelector('[data-slot="busy"]') &&
        !document.querySelector('[data-slot="intake-progress"]') &&
        document.querySelector('[data-slot="tab"]') &&
        document.querySelector('[data-slot="key-figures"]')?.textContent?.includes('—') === false) ||
        document.querySelector('[data-slot="landing"] [data-slot="parse-errors"]')) &&
      Date.now(),
    wanted,
    { timeout: 600000, polling: 5 },
  );
  const toDashboard = (await shown.jsonValue()) - started;
  if ((await page.locator('[data-slot="tab"]').count()) === 0) {
    const errors = await page.locator('[data-slot="parse-error"]').allInnerTexts();
    throw new Error(`The files did not load: ${errors.slice(0, 3).join(' | ')}`);
  }
  // The page's own long tasks: all but the browser's intake of the picked files.
  const longest = await page.evaluate(() =>
    window.__longTasks
      .filter(([start, duration]) => !window.__picks.some((at) => at >= start && at <= start + duration))
      .reduce((most, [, duration]) => Math.max(most, duration), 0),
  );
  const dropTasks = await dropTrace.stop();
  const memory = rendererRss(rendererPids(userData)) / 1048576;

  const isolate = page.getByRole('button', { name: /^\+ Isolate TIN/ });
  let reanalysis = null;
  if ((await isolate.count()) > 0) {
    // Timed in the page from the click itself: finding the button and
    // waiting until it stands still is Playwright's work, not the page's.
    await page.evaluate(() => {
      window.__clicked = new Promise((resolve) =>
        document.addEventListener('click', () => resolve(performance.now()), { capture: true, once: true }),
      );
    });
    await isolate.click();
    const done = await page.waitForFunction(
      () =>
        document.querySelector('[data-slot="scope-notice"]') &&
        !document.querySelector('[data-slot="busy"]') &&
        (document.querySelector('[data-slot="tab"]') || document.querySelector('[data-slot="no-match"]')) &&
        performance.now(),
      undefined,
      { timeout: 600000, polling: 5 },
    );
    reanalysis = (await done.jsonValue()) - (await page.evaluate(() => window.__clicked));
  }

  console.log(
    `corpus: ${names.length} files (${megabytes.toFixed(1)} MB), ${files} × 835 of ${claims} claims with their 837s`,
  );
  console.log(`summary: ${await page.locator('[data-slot="summary"]').textContent()}`);
  console.log(`drop to analysed dashboard: ${toDashboard} ms (goal ≤ 2000)`);
  console.log(
    `re-analysis after a workspace change: ${reanalysis === null ? 'n/a' : Math.round(reanalysis)} ms (goal ≤ 300)`,
  );
  // The browser reports only tasks over 50 ms.
  const ownLongest = longest > 0 ? `${Math.round(longest)} ms` : 'none over 50 ms';
  console.log(`longest main-thread task of the page's own: ${ownLongest} (goal ≤ 50)`);
  // The trace's figures: wall time includes waiting for a core on a busy machine, CPU time does not.
  console.log(`  drop to dashboard, traced: ${longestTasks(dropTasks.filter((t) => !t.picked))}`);
  console.log(`  the browser's own intake of the picked files, traced: ${pickIntake(dropTasks)}`);
  console.log(`  start-up to the landing page, traced (a debugger attached): ${longestTasks(startUpTasks)}`);
  const plain = plainStartUps.map((run) => {
    if (!run) return 'no answer';
    if (!run.landing) return 'no landing page';
    if (run.long.length === 0) return 'none over 50 ms';
    return run.long.map((t) => `${t.ms} ms (${t.script}${t.afterLanding ? ', after the landing page' : ''})`).join(', ');
  });
  console.log(`start-up to the landing page, no debugger attached, long tasks per run: ${plain.join(' | ')} (goal ≤ 50)`);
  console.log(`renderer memory (page and worker): ${Math.round(memory)} MB (goal ≤ 1024)`);
} finally {
  await context.close();
  await new Promise((resolve) => server.httpServer.close(resolve));
  rmSync(userData, { recursive: true, force: true });
}
