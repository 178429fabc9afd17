// The page's own core instance made from the module the engine compiled: over
// the worker's messages the page instantiates that module and never compiles
// its own binary; when none comes, or it cannot be read, the page loads its
// own binary and the engine goes on.
import { beforeAll, expect, it, vi } from 'vitest';

import { codeTables } from '../codes/tables';
import { compiledCore, loadCore } from '../core/load';
import { engineOver, workerTransport } from './client';
import { loadHandlers } from './handlers';
import type { EngineRequest, EngineResponse } from './protocol';
import type { EngineScope } from './server';
import { serveEngine } from './server';
import { createFakeEngine } from './testing/fakeEngine';

beforeAll(async () => {
  await loadCore();
});

// This realm's core plays the worker's; fresh copies of the page's modules play the page's.
async function freshPage() {
  vi.resetModules();
  const load = await import('../core/load');
  const client = await import('./client');
  return { load, client };
}

it('instantiates the page core from the module the engine worker compiled', { timeout: 30_000 }, async () => {
  expect(compiledCore()).toBeInstanceOf(WebAssembly.Module);
  const channel = new MessageChannel();
  serveEngine(channel.port2 as unknown as EngineScope, loadHandlers());
  channel.port1.start();
  channel.port2.start();
  const worker = Object.assign(channel.port1, { terminate: () => channel.port1.close() }) as unknown as Worker;
  const page = await freshPage();
  const engine = page.client.engineOver('worker', page.client.workerTransport(worker));
  const core = await page.client.loadPageCore(engine);
  expect(core.formatCents(123456, {})).toBe('$1,234.56');
  // Given a module, the page's loader compiled none of its own.
  expect(page.load.compiledCore()).toBeNull();
  expect(page.load.coreModule()).toBe(core);
  // The code tables came from the engine too: the page's core is never asked for them.
  await engine.call('tokens', { kind: 'pcn', values: [] });
  const pageTables = await import('../codes/tables');
  const built = vi.spyOn(core as unknown as { codeTables(): string }, 'codeTables');
  expect(pageTables.codeTables()).toEqual(codeTables());
  expect(built).not.toHaveBeenCalled();
  engine.terminate();
  channel.port2.close();
});

it('loads the page its own binary when the engine shares no module', { timeout: 30_000 }, async () => {
  for (const answer of [
    () => ({ module: null }),
    () => {
      throw new Error('The core could not be loaded.');
    },
    // Not a module at all: the instantiation fails and the page falls back.
    () => ({ module: new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])) }),
  ]) {
    const page = await freshPage();
    const fake = createFakeEngine({ shareCore: answer });
    const engine = page.client.engineOver('worker', {
      send: (r: EngineRequest) =>
        fake.call(r.command, r.args as never).then(
          (value) => ({ id: r.id, ok: true, value }) as EngineResponse,
          (error: Error) =>
            ({ id: r.id, ok: false, error: { name: error.name, message: error.message } }) as EngineResponse,
        ),
      terminate: () => undefined,
    });
    const core = await page.client.loadPageCore(engine);
    expect(core.formatCents(-5, {})).toBe('-$0.05');
    expect(page.load.compiledCore()).toBeInstanceOf(WebAssembly.Module);
  }
});

it('keeps the engine when the page cannot read the shared module', async () => {
  const target = new EventTarget();
  const sent: EngineRequest[] = [];
  const worker = Object.assign(target, {
    postMessage: (request: EngineRequest) => sent.push(request),
    terminate: () => undefined,
  }) as unknown as Worker;
  const engine = engineOver('worker', workerTransport(worker));
  const shared = engine.call('shareCore', {});
  const tokens = engine.call('tokens', { kind: 'pcn', values: ['a'] });
  target.dispatchEvent(new MessageEvent('messageerror'));
  await expect(shared).rejects.toThrow('could not share its core');
  target.dispatchEvent(new MessageEvent('message', { data: { id: sent[1]!.id, ok: true, value: { tokens: ['A'] } } }));
  await expect(tokens).resolves.toEqual({ tokens: ['A'] });
  // Any other unreadable message still means the engine is gone.
  const later = engine.call('tokens', { kind: 'pcn', values: ['b'] });
  target.dispatchEvent(new MessageEvent('messageerror'));
  await expect(later).rejects.toThrow('could not be read');
});
