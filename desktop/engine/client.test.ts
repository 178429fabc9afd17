// The command map's rules, over the fake engine (the same client and server
// code as the real one): supersede, failures with their message, order.
import { describe, expect, it, vi } from 'vitest';

import { isSuperseded } from './client';
import type { EngineRequest } from './protocol';
import type { Handlers } from './server';
import { createServer, followUp, idleWork } from './server';
import { createFakeEngine } from './testing/fakeEngine';

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('engine calls', () => {
  it('answers a request at once while idle work waits to start, and starts the work after its wait', async () => {
    const log: string[] = [];
    let start = Date.now() + 60000;
    const table = {
      tokens: ({ values }: { values: string[] }) => {
        log.push(`answer ${values[0]}`);
        return { tokens: values };
      },
      [idleWork]: {
        pending: () => !log.includes('idle'),
        wait: () => Math.max(0, start - Date.now()),
        run: () => log.push('idle'),
      },
    } as unknown as Handlers;
    const server = createServer(Promise.resolve(table));
    const ask = (id: number) =>
      server.receive({ id, command: 'tokens', args: { kind: 'pcn', values: [String(id)] } } as EngineRequest);
    await ask(1);
    await new Promise((resolve) => setTimeout(resolve, 20));
    // The idle work waits a minute; a request ends the wait and goes first.
    start = Date.now() + 200;
    const asked = Date.now();
    await ask(2);
    expect(Date.now() - asked).toBeLessThan(1000);
    expect(log).toEqual(['answer 1', 'answer 2']);
    await vi.waitFor(() => expect(log).toEqual(['answer 1', 'answer 2', 'idle']));
  });

  it('rejects an older call of the same supersede key and skips it if not started', async () => {
    const gate = deferred<void>();
    const seen: string[] = [];
    const engine = createFakeEngine({
      tokens: async ({ values }) => {
        seen.push(values[0]!);
        if (values[0] === 'first') await gate.promise;
        return { tokens: values.map((v) => v.toUpperCase()) };
      },
    });
    const first = engine.call('tokens', { kind: 'pcn', values: ['first'] }, { supersede: 'k' });
    await new Promise((r) => setTimeout(r, 0)); // "first" is running now
    const second = engine.call('tokens', { kind: 'pcn', values: ['second'] }, { supersede: 'k' });
    const third = engine.call('tokens', { kind: 'pcn', values: ['third'] }, { supersede: 'k' });
    const other = engine.call('tokens', { kind: 'pcn', values: ['other'] }, { supersede: 'elsewhere' });
    await expect(first).rejects.toSatisfy(isSuperseded);
    await expect(second).rejects.toSatisfy(isSuperseded);
    gate.resolve();
    await expect(third).resolves.toEqual({ tokens: ['THIRD'] });
    await expect(other).resolves.toEqual({ tokens: ['OTHER'] });
    // "first" had started; "second" was skipped before it ran.
    expect(seen).toEqual(['first', 'third', 'other']);
  });

  it('answers a failing command with its message and error name, and keeps serving', async () => {
    const engine = createFakeEngine({
      queuePage: () => {
        const error = new Error('This analysis has been replaced by a newer one.');
        error.name = 'StaleAnalysisError';
        throw error;
      },
      codeTables: () => ({
        carc: [],
        rarc: [],
        coreScenarios: {},
        categoryLabels: {},
        categoryGuidance: {},
        groupCodeTexts: {},
      }),
    });
    const failed = engine.call('queuePage', {
      analysisId: 1,
      filter: { type: 'all', payer: 'all', status: 'open', search: '' },
      states: {},
      offset: 0,
      limit: 100,
    });
    await expect(failed).rejects.toMatchObject({
      name: 'StaleAnalysisError',
      message: 'This analysis has been replaced by a newer one.',
    });
    await expect(engine.call('clear', {})).rejects.toThrow('The fake engine has no answer for clear.');
    await expect(engine.call('codeTables', {})).resolves.toMatchObject({ carc: [] });
    expect(engine.calls.map((c) => c.command)).toEqual(['queuePage', 'clear', 'codeTables']);
  });

  it('does the work a request leaves after its answer: the ordered part before the next request, idle work only while none waits', async () => {
    const log: string[] = [];
    let ordered = 0;
    let idle = 0;
    const table = {
      tokens: ({ values }: { values: string[] }) => {
        log.push(`answer ${values[0]}`);
        ordered += 1;
        idle = 2;
        return { tokens: values };
      },
      [followUp]: {
        pending: () => ordered > 0,
        run: () => {
          log.push('ordered');
          ordered = 0;
        },
      },
      [idleWork]: {
        pending: () => idle > 0,
        run: () => {
          log.push(`idle ${idle}`);
          idle -= 1;
        },
      },
    } as unknown as Handlers;
    const server = createServer(Promise.resolve(table));
    const ask = (id: number) =>
      server
        .receive({ id, command: 'tokens', args: { kind: 'pcn', values: [String(id)] } } as EngineRequest)
        .then(() => log.push(`delivered ${id}`));
    // Two requests at once: the ordered work of each runs before the next
    // answer, the idle work only once both are answered.
    await Promise.all([ask(1), ask(2)]);
    await vi.waitFor(() => expect(log).toHaveLength(8));
    expect(log).toEqual([
      'answer 1',
      'delivered 1',
      'ordered',
      'answer 2',
      'delivered 2',
      'ordered',
      'idle 2',
      'idle 1',
    ]);
  });

  it("answers the views' queries between a long export's steps, and keeps every other request, and a query behind one, after it", async () => {
    const log: string[] = [];
    const steps = deferred<void>();
    let step = 0;
    const table: Record<string, unknown> = {
      exportFile: async (_args: unknown, report?: (share: number) => void, stepAside?: () => Promise<void>) => {
        while (step < 3) {
          step += 1;
          log.push(`step ${step}`);
          report?.(step / 3);
          if (step === 1) await steps.promise;
          await stepAside?.();
        }
        return { name: 'x', mediaType: 'x', bytes: new Uint8Array(1) };
      },
      queuePage: () => {
        log.push(`queue page after step ${step}`);
        return { rows: [] };
      },
      analyze: () => {
        log.push(`analyze after step ${step}`);
        return {};
      },
    };
    const server = createServer(Promise.resolve(table as unknown as Handlers));
    const shares: number[] = [];
    const ask = (id: number, command: string) =>
      server
        .receive({ id, command, args: {} } as EngineRequest, (share) => shares.push(share))
        .then(() => log.push(`delivered ${command}`));
    const exported = ask(1, 'exportFile');
    await vi.waitFor(() => expect(log).toEqual(['step 1']));
    const queued = [ask(2, 'queuePage'), ask(3, 'analyze')];
    steps.resolve();
    await Promise.all([exported, ...queued]);
    expect(log).toEqual([
      'step 1',
      'queue page after step 1',
      'delivered queuePage',
      'step 2',
      'step 3',
      'delivered exportFile',
      'analyze after step 3',
      'delivered analyze',
    ]);
    expect(shares).toEqual([1 / 3, 2 / 3, 1]);

    // A query made after another request (here the analysis) waits behind it.
    log.length = 0;
    step = 0;
    const held = deferred<void>();
    table.exportFile = async (_args: unknown, _report?: unknown, stepAside?: () => Promise<void>) => {
      step += 1;
      log.push(`step ${step}`);
      await held.promise;
      await stepAside?.();
      return { name: 'x', mediaType: 'x', bytes: new Uint8Array(1) };
    };
    const again = ask(4, 'exportFile');
    await vi.waitFor(() => expect(log).toEqual(['step 1']));
    const behind = [ask(5, 'analyze'), ask(6, 'queuePage')];
    held.resolve();
    await Promise.all([again, ...behind]);
    expect(log).toEqual([
      'step 1',
      'delivered exportFile',
      'analyze after step 1',
      'delivered analyze',
      'queue page after step 1',
      'delivered queuePage',
    ]);
  });
});
