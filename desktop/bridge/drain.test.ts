import { afterEach, describe, expect, it } from 'vitest';

import { onIncomingFiles, type IncomingBatch } from './bridge';
import { drainIncoming } from './drain';
import { installFakeHost, settle, type FakeHost } from './testing/fakeHost';

let host: FakeHost;
afterEach(() => host.uninstall());

async function summary(batches: IncomingBatch[]) {
  return Promise.all(
    batches.map(async (b) => ({
      source: b.source,
      files: await Promise.all(b.files.map(async (f) => `${f.name}=${await f.text()}`)),
    })),
  );
}

describe('drainIncoming', () => {
  it.each([
    {
      label: 'opened files first, then the watched folder, each in queue order',
      queue: [
        ['/w/a.835', 'watch'],
        ['/o/b.835', 'open'],
        ['/w/c.835', 'watch'],
      ],
      unreadable: [],
      expected: [
        { source: 'open', files: ['b.835=/o/b.835'] },
        { source: 'watch', files: ['a.835=/w/a.835', 'c.835=/w/c.835'] },
      ],
    },
    {
      label: 'a failed read left out, and no batch for a source whose every read failed',
      queue: [
        ['/o/a.835', 'open'],
        ['/w/b.835', 'watch'],
        ['/o/c.835', 'open'],
      ],
      unreadable: ['/o/a.835', '/w/b.835'],
      expected: [{ source: 'open', files: ['c.835=/o/c.835'] }],
    },
    { label: 'nothing for an empty queue', queue: [], unreadable: [], expected: [] },
  ])('$label', async ({ queue, unreadable, expected }) => {
    host = installFakeHost({ unreadable });
    for (const [path, source] of queue) {
      host.enqueue({ path: path!, name: path!.split('/').pop()!, source: source as 'open' | 'watch' }, path);
    }
    const batches: IncomingBatch[] = [];
    await drainIncoming((batch) => batches.push(batch));
    expect(await summary(batches)).toEqual(expected);
    // Reads are one at a time, in queue order within each source.
    expect(
      host.calls.filter((c) => c.command === 'read_incoming').map((c) => (c.json as { path: string }).path),
    ).toEqual([...queue.filter(([, s]) => s === 'open'), ...queue.filter(([, s]) => s === 'watch')].map(([p]) => p));
  });

  it('rejects when the queue cannot be taken', async () => {
    host = installFakeHost();
    host.uninstall();
    const { setTransport } = await import('./shell');
    setTransport(async () => new Response('host gone', { status: 500 }));
    await expect(drainIncoming(() => undefined)).rejects.toThrow('host gone');
  });
});

describe('onIncomingFiles', () => {
  it('delivers files queued before subscribing through the first drain', async () => {
    host = installFakeHost();
    host.enqueue({ path: '/cli/a.835', name: 'a.835', source: 'open' });
    const batches: IncomingBatch[] = [];
    const unsubscribe = onIncomingFiles((b) => batches.push(b));
    await settle();
    expect(batches.map((b) => [b.source, b.files.map((f) => f.name)])).toEqual([['open', ['a.835']]]);
    unsubscribe();
  });

  it('runs drains one after the other; the second of two quick events finds nothing', async () => {
    host = installFakeHost({ readDelay: 5 });
    const batches: IncomingBatch[] = [];
    const unsubscribe = onIncomingFiles((b) => batches.push(b));
    await settle();
    host.calls.length = 0;

    host.enqueue({ path: '/w/a.835', name: 'a.835', source: 'watch' }, 'a', true);
    host.enqueue({ path: '/w/b.835', name: 'b.835', source: 'watch' }, 'b', true);
    await settle(10);

    // Never a take while a drain is still reading.
    expect(host.commands()).toEqual(['take_incoming', 'read_incoming', 'read_incoming', 'take_incoming']);
    expect(batches.map((b) => b.files.map((f) => f.name))).toEqual([['a.835', 'b.835']]);
    unsubscribe();
  });

  it('delivers nothing after unsubscribing, also for an event already pending', async () => {
    host = installFakeHost();
    const batches: IncomingBatch[] = [];
    const unsubscribe = onIncomingFiles((b) => batches.push(b));
    host.enqueue({ path: '/w/a.835', name: 'a.835', source: 'watch' }, 'a', true);
    unsubscribe();
    await settle();
    host.enqueue({ path: '/w/b.835', name: 'b.835', source: 'watch' }, 'b', true);
    await settle();
    expect(batches).toEqual([]);
    // The pending drains did not take the files either: they stay queued for the next page.
    expect(host.queue.map((r) => r.name)).toEqual(['a.835', 'b.835']);
  });

  it('keeps draining after a failed take', async () => {
    host = installFakeHost();
    const { setTransport } = await import('./shell');
    const batches: IncomingBatch[] = [];
    setTransport(async () => new Response('busy', { status: 500 }));
    const unsubscribe = onIncomingFiles((b) => batches.push(b));
    await settle();
    host = installFakeHost();
    host.enqueue({ path: '/o/a.835', name: 'a.835', source: 'open' }, 'a', true);
    await settle();
    expect(batches.map((b) => b.files.map((f) => f.name))).toEqual([['a.835']]);
    unsubscribe();
  });
});
