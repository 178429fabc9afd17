// Start-up of the built page in a Chromium that no debugger is attached to.
// With a DevTools session attached (as Playwright's is), V8 collects the
// source positions of the page's scripts while they run (a trace shows their
// re-parse inside the main module's evaluation), which adds 40-55 ms to
// start-up here. A user's window has no such session, so the
// page is served with a small probe of its own, which reports its long tasks
// on the browser's console after start-up.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

import { answerHostCommands } from '../desktop/tests/browser/launch.mjs';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
};

// Runs in the page before its own module, after the host's commands are
// answered as by an idle host: the long tasks observed, each with the script
// that ran longest in its animation frame (file and how it was called) and
// whether it came after the landing page was in the document, and after
// `settle` ms one console line.
function probe(settle) {
  const tasks = [];
  const frames = [];
  let landingAt = null;
  const seen = new MutationObserver(() => {
    if (document.querySelector('[data-slot="landing"]') === null) return;
    landingAt = performance.now();
    seen.disconnect();
  });
  seen.observe(document, { childList: true, subtree: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) tasks.push(entry);
  }).observe({ type: 'longtask', buffered: true });
  try {
    new PerformanceObserver((list) => frames.push(...list.getEntries())).observe({
      type: 'long-animation-frame',
      buffered: true,
    });
  } catch {
    // A browser without the frames' timing: the tasks go without their scripts.
  }
  const scriptOf = (task) => {
    const end = task.startTime + task.duration;
    const frame = frames.find((f) => f.startTime <= task.startTime + 1 && f.startTime + f.duration >= end - 1);
    const script = frame?.scripts.reduce((a, b) => (b.duration > a.duration ? b : a), frame.scripts[0]);
    if (!script) return 'no script';
    const how = script.invokerType === 'module-script' ? 'evaluation' : script.invoker;
    const file = script.sourceURL.split('/').pop();
    return file ? `${file} ${how}` : how;
  };
  setTimeout(() => {
    const landing = document.querySelector('[data-slot="landing"]') !== null;
    const long = tasks.map((task) => ({
      ms: Math.round(task.duration),
      script: scriptOf(task),
      afterLanding: landingAt !== null && task.startTime >= landingAt,
    }));
    console.log(`QUORVIAL-START-UP ${JSON.stringify({ tasks: long.map((t) => t.ms), long, landing })}`);
  }, settle);
}

function serveWithProbe(dist, policy, settle) {
  const page = readFileSync(join(dist, 'index.html'), 'utf8').replace(
    '<script type="module"',
    '<script src="./start-up-probe.js"></script><script type="module"',
  );
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    const headers = {
      'Content-Security-Policy': policy,
      'Cache-Control': 'no-store',
    };
    if (path === '/start-up.html') {
      response.writeHead(200, { ...headers, 'Content-Type': types['.html'] }).end(page);
      return;
    }
    if (path === '/start-up-probe.js') {
      response.writeHead(200, { ...headers, 'Content-Type': types['.js'] }).end(`(${answerHostCommands})();\n(${probe})(${settle});`);
      return;
    }
    let body;
    try {
      if (path.includes('..')) throw new Error('outside');
      body = readFileSync(join(dist, path));
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      ...headers,
      'Content-Type': types[extname(path)] ?? 'application/octet-stream',
    });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

/**
 * Each run's long tasks from opening the page to `settle` ms later, in a fresh
 * profile: `tasks` their durations (ms), `long` each with its script and
 * whether it came after the landing page.
 */
export async function startUpWithoutDebugger({ browserPath, dist, policy, runs = 3, settle = 3000 }) {
  const server = await serveWithProbe(dist, policy, settle);
  const url = `http://127.0.0.1:${server.address().port}/start-up.html`;
  const results = [];
  try {
    for (let run = 0; run < runs; run++) {
      const userData = mkdtempSync(join(tmpdir(), 'quorvial-start-up-'));
      const browser = spawn(
        browserPath,
        [
          '--headless=new',
          '--no-sandbox',
          '--no-first-run',
          '--enable-logging=stderr',
          '--window-size=1280,800',
          `--user-data-dir=${userData}`,
          url,
        ],
        // A group of its own, so that its helper processes go with it.
        { stdio: ['ignore', 'ignore', 'pipe'], detached: true },
      );
      const result = await new Promise((resolve) => {
        let log = '';
        const timer = setTimeout(() => resolve(null), settle + 30000);
        browser.stderr.on('data', (chunk) => {
          log += chunk;
          const found = log.match(/QUORVIAL-START-UP (\{.*\})", source/);
          if (found) {
            clearTimeout(timer);
            resolve(JSON.parse(found[1]));
          }
        });
      });
      const exited = new Promise((resolve) => (browser.exitCode !== null ? resolve() : browser.once('exit', resolve)));
      process.kill(-browser.pid, 'SIGKILL');
      await exited;
      rmSync(userData, {
        recursive: true,
        force: true,
        maxRetries: 5,
        retryDelay: 200,
      });
      results.push(result);
    }
  } finally {
    server.close();
  }
  return results;
}
