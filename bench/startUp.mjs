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
// answered as by an idle host: the long tasks observed, and after `settle` ms
// one console line.
function probe(settle) {
  const tasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) tasks.push(Math.round(entry.duration));
  }).observe({ type: 'longtask', buffered: true });
  setTimeout(() => {
    const landing = document.querySelector('[data-slot="landing"]') !== null;
    console.log(`QUORVIAL-START-UP ${JSON.stringify({ tasks, landing })}`);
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

/** Each run's long tasks (ms) from opening the page to `settle` ms later, in a fresh profile. */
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
          const found = log.match(/QUORVIAL-START-UP (\{.*?\})/);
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
