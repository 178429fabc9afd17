import { afterEach, describe, expect, it, vi } from 'vitest';

import { deflatePiece } from './zipStream';

type Listener = (event: { data?: unknown; message?: string; preventDefault(): void }) => void;

/** Stands in for the deflate worker: starts (or fails to) when told, deflates what it is sent. */
function fakeWorkers(mode: 'start' | 'fail' | 'fallback' | 'midway') {
  const made: FakeWorker[] = [];
  class FakeWorker {
    listeners: Record<string, Listener[]> = {};
    sent = 0;
    constructor() {
      made.push(this);
    }
    addEventListener(type: string, listener: Listener) {
      (this.listeners[type] ??= []).push(listener);
    }
    emit(type: string, event: { data?: unknown; message?: string }) {
      for (const listener of this.listeners[type] ?? []) listener({ ...event, preventDefault() {} });
    }
    start() {
      if (mode === 'start' || mode === 'midway') this.emit('message', { data: { ready: true } });
      else if (mode === 'fallback') this.emit('message', { data: { ready: true, fallback: 'no module' } });
      else this.emit('error', { message: 'blocked' });
    }
    postMessage({ id, bytes }: { id: number; bytes: Uint8Array }) {
      this.sent += 1;
      const piece = deflatePiece(bytes);
      queueMicrotask(() =>
        this.emit('message', {
          data: {
            id,
            data: piece.data,
            crc: piece.crc,
            spare: bytes.buffer,
            fallback: mode === 'midway' ? 'trap' : undefined,
          },
        }),
      );
    }
    terminate() {}
  }
  vi.stubGlobal('Worker', FakeWorker);
  vi.stubGlobal('navigator', { hardwareConcurrency: 4 });
  return made;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

const piece = (n: number) => new TextEncoder().encode(`<row r="${n}"/>`.repeat(50));

describe('the deflate pool', () => {
  it('holds the pieces until a worker runs, then shares them out, each answered as deflated here', async () => {
    const made = fakeWorkers('start');
    const { pooledDeflater } = await import('./deflatePool');
    const answers = [1, 2, 3, 4, 5].map((n) => pooledDeflater(piece(n)));
    expect(made).toHaveLength(3);
    expect(made.reduce((n, w) => n + w.sent, 0)).toBe(0);
    made[1]!.start();
    made[2]!.start();
    const got = await Promise.all(answers);
    expect(got.map((g) => g.crc)).toEqual([1, 2, 3, 4, 5].map((n) => deflatePiece(piece(n)).crc));
    expect(made[0]!.sent).toBe(0);
    expect(made[1]!.sent + made[2]!.sent).toBe(5);
    expect(made[2]!.sent).toBeGreaterThan(0);
  });

  it('copies the next pieces into the buffers the workers give back, and asks for the rest to be new', async () => {
    const made = fakeWorkers('start');
    const { pieceBuffer, pooledDeflater } = await import('./deflatePool');
    const first = pieceBuffer(100);
    const second = pieceBuffer(2_000_000);
    expect(first.length).toBe(100);
    expect(first.buffer.byteLength).toBeGreaterThan(1 << 20);
    expect(second.buffer.byteLength).toBe(2_000_000);
    first.set(piece(1).subarray(0, 100));
    second.set(piece(2));
    const answers = [pooledDeflater(first), pooledDeflater(second)];
    made[0]!.start();
    await Promise.all(answers);
    // The large one fits a large piece; a small piece takes the first that fits.
    expect(pieceBuffer(1_900_000).buffer).toBe(second.buffer);
    expect(pieceBuffer(50).buffer).toBe(first.buffer);
    expect(pieceBuffer(50).buffer).not.toBe(first.buffer);
  });

  it.each([
    ['could not load the compressor', 'fallback', 'could not be loaded (no module)'],
    ['had their module fail on a piece', 'midway', 'failed on a piece (trap)'],
  ] as const)('says once that the workers deflate with fflate when they %s', async (_, mode, told) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const made = fakeWorkers(mode);
    const { pooledDeflater } = await import('./deflatePool');
    const answers = [1, 2, 3].map((n) => pooledDeflater(piece(n)));
    for (const worker of made) worker.start();
    const got = await Promise.all(answers);
    expect(got.map((g) => g.data)).toEqual([1, 2, 3].map((n) => deflatePiece(piece(n)).data));
    expect(got.map((g) => g.crc)).toEqual([1, 2, 3].map((n) => deflatePiece(piece(n)).crc));
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0]![0])).toContain(told);
    warn.mockRestore();
  });

  it('deflates on this thread when no worker starts', async () => {
    const made = fakeWorkers('fail');
    const { pooledDeflater } = await import('./deflatePool');
    const answers = [1, 2].map((n) => pooledDeflater(piece(n)));
    for (const worker of made) worker.start();
    const got = await Promise.all(answers);
    expect(got.map((g) => g.data)).toEqual([1, 2].map((n) => deflatePiece(piece(n)).data));
    expect(made.every((w) => w.sent === 0)).toBe(true);
  });
});
