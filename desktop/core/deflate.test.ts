import { inflateSync } from 'fflate';
import { describe, expect, it } from 'vitest';

import { crc32 } from '../readers/crc32';
import { loadDeflate } from './deflate';

const text = (s: string) => new TextEncoder().encode(s);
const same = (a: Uint8Array, b: Uint8Array) => Buffer.from(a.buffer, a.byteOffset, a.length).equals(b);

function random(size: number, seed: number): Uint8Array {
  const out = new Uint8Array(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    out[i] = x >>> 24;
  }
  return out;
}

const rows = (n: number) =>
  text(
    Array.from({ length: n }, (_, i) => `<row r="${i}"><c t="inlineStr"><is><t>PCN${i * 7919}</t></is></c></row>`).join(
      '',
    ),
  );

describe('the compressor module', () => {
  const inputs: [string, Uint8Array][] = [
    ['empty', new Uint8Array(0)],
    ['worksheet rows', rows(20_000)],
    ['random', random(300_000, 3)],
    // Past the module's first memory: its views are taken again after it grows.
    ['larger than the first memory', rows(150_000)],
  ];

  it.each(inputs)('inflates back with its checksum, whole and in pieces: %s', async (_name, bytes) => {
    const compressor = await loadDeflate();
    const whole = compressor.compress(bytes, true);
    expect(same(inflateSync(whole.data), bytes)).toBe(true);
    expect(whole.crc).toBe(crc32(bytes));

    // Pieces as the workers deflate them, then the empty final block the archive adds.
    const cut = Math.ceil(bytes.length / 3) || 1;
    const pieces = [];
    for (let at = 0; at < bytes.length; at += cut)
      pieces.push(compressor.compress(bytes.subarray(at, at + cut), false).data);
    expect(same(inflateSync(Buffer.concat([...pieces, new Uint8Array([0x03, 0x00])])), bytes)).toBe(true);
  });

  it('writes about what fflate writes at level 6 on worksheet rows', async () => {
    const { deflateSync } = await import('fflate');
    const compressor = await loadDeflate();
    const bytes = rows(50_000);
    const ours = compressor.compress(bytes, true).data.length;
    expect(ours).toBeLessThan(deflateSync(bytes, { level: 6 }).length * 1.1);
  });
});
