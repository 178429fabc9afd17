// Making the engine ready ahead of a drop, on the real core.
import { beforeAll, describe, expect, it } from 'vitest';

import { coreModule, loadCore } from '../core/load';
import { generateDemoFiles } from '../core/demo';
import { engineClear, engineDropHeld, engineHoldBytes, engineIngestFile } from '../core/engineCore';
import { loadHandlers } from './handlers';
import type { EngineRequest } from './protocol';
import type { Warmer } from './warmUp';
import { createServer } from './server';
import { codeWarmer, heapWarmer, inTurn, warmHeapBytes, warmHeapCap } from './warmUp';

const mib = 1048576;
const memory = () => (coreModule() as unknown as { HEAPU8: Uint8Array }).HEAPU8.length;
const runAll = (warmer: Warmer) => {
  let runs = 0;
  while (warmer.pending() && runs < 1000) {
    warmer.run();
    runs += 1;
  }
  return runs;
};

beforeAll(async () => {
  await loadCore();
});

describe('the memory grown ahead of a drop', () => {
  it.each([
    [undefined, 128 * mib],
    [0.5, 0],
    [1, 0],
    [2, 48 * mib],
    [4, 96 * mib],
    [8, warmHeapCap],
    [32, warmHeapCap],
  ])('a machine of %s GiB grows %d bytes', (gib, bytes) => {
    expect(warmHeapBytes(gib)).toBe(bytes);
  });

  it('grows the memory a piece a run, lets it go, and the next files use it without growing again', () => {
    const before = memory();
    const warmer = heapWarmer(before + 24 * mib, 8 * mib);
    const pieces = Math.ceil((before + 24 * mib) / (8 * mib));
    expect(runAll(warmer)).toBe(pieces);
    const grown = memory();
    // More than the memory there was is held at once: it grew.
    expect(grown).toBeGreaterThan(before + 24 * mib);
    // Let go: as much again is held without the memory growing.
    engineHoldBytes(before + 16 * mib);
    engineDropHeld();
    expect(memory()).toBe(grown);
  });

  it('stops when files come, and when the memory cannot grow', () => {
    const warmer = heapWarmer(64 * mib, 4 * mib);
    warmer.run();
    warmer.stop();
    expect(warmer.pending()).toBe(false);
    const after = memory();
    warmer.run();
    expect(memory()).toBe(after);
    // More than the core's memory can ever hold: one failed run ends it.
    const tooMuch = heapWarmer(8 * 1024 * mib, 8 * 1024 * mib);
    expect(runAll(tooMuch)).toBe(1);
    expect(tooMuch.pending()).toBe(false);
  });

  it('reads and analyses the sample data round by round and leaves the engine as it found it', () => {
    const today = '2026-12-16';
    const [first] = generateDemoFiles(today);
    const bytes = new TextEncoder().encode(first?.text ?? '');
    engineClear();
    const fresh = engineIngestFile(first?.name ?? '', bytes, 0, true).entry;
    engineClear();
    const warmer = inTurn(codeWarmer(today, 3), heapWarmer(8 * mib, 4 * mib));
    expect(runAll(warmer)).toBe(3 + 2);
    // Nothing kept: the same file is read afresh, as on a new engine, under
    // the same id (the engine's own handles only ever grow).
    const after = engineIngestFile(first?.name ?? '', bytes, 0, true).entry;
    expect(after.type).toBe('837');
    const file = (fresh as { file: object }).file;
    expect(after).toEqual({ ...fresh, file: { ...file, handle: expect.any(Number) } });
    engineClear();
    const stopped = inTurn(codeWarmer(today, 3), heapWarmer(8 * mib));
    stopped.run();
    stopped.stop();
    expect(stopped.pending()).toBe(false);
  });

  it('is done by the engine while it waits for work', async () => {
    const before = memory();
    const server = createServer(loadHandlers(undefined, { heapBytes: before + 32 * mib }));
    await server.receive({ id: 1, command: 'clear', args: {} } as EngineRequest);
    await expect.poll(memory, { timeout: 10000 }).toBeGreaterThan(before + 32 * mib);
  });
});
