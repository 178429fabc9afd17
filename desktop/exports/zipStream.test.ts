import { Buffer } from 'node:buffer';

import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';

import { crc32, crc32Combine, deflatePiece, fallingBack, inlineDeflater, PackageZip } from './zipStream';

const encoder = new TextEncoder();

/** Text that compresses as sheet XML does, with a counter so no two rows are alike. */
function rows(from: number, count: number): Uint8Array {
  let text = '';
  for (let i = from; i < from + count; i++)
    text += `<row r="${i}"><c r="A${i}" t="inlineStr" s="2"><is><t xml:space="preserve">PCN${(i * 7919) % 100003}</t></is></c></row>`;
  return encoder.encode(text);
}

describe('PackageZip', () => {
  it('joins the pieces of every part into one archive that unzips to the same bytes, in the parts’ order', async () => {
    const parts: [string, Uint8Array[]][] = [
      ['[Content_Types].xml', [encoder.encode('<?xml version="1.0"?><Types/>')]],
      ['xl/worksheets/sheet1.xml', [rows(1, 2000), rows(2001, 1), rows(2002, 5000), new Uint8Array(0), rows(7002, 3)]],
      ['xl/worksheets/sheet2.xml', []],
      ['xl/styles.xml', [new Uint8Array([0xef, 0xbb, 0xbf, 0, 255, 10])]],
    ];
    const zip = new PackageZip(inlineDeflater, new Date(2026, 11, 16, 9, 30, 4));
    const whole: Record<string, Uint8Array> = {};
    for (const [path, pieces] of parts) {
      zip.part(path);
      for (const piece of pieces) zip.bytes(piece.slice());
      const size = pieces.reduce((n, p) => n + p.length, 0);
      const all = new Uint8Array(size);
      let at = 0;
      for (const piece of pieces) {
        all.set(piece, at);
        at += piece.length;
      }
      whole[path] = all;
    }
    const archive = await zip.finish();
    const read = unzipSync(archive);
    expect(Object.keys(read)).toEqual(parts.map(([path]) => path));
    for (const [path] of parts) expect(Buffer.from(read[path]!).equals(Buffer.from(whole[path]!))).toBe(true);
    // fflate checks no checksum: each stored one is the CRC-32 of its part.
    const view = new DataView(archive.buffer);
    let at = 0;
    for (const [path] of parts) {
      expect(view.getUint32(at, true)).toBe(0x04034b50);
      expect(view.getUint32(at + 14, true)).toBe(crc32(whole[path]!));
      at += 30 + path.length + view.getUint32(at + 18, true);
    }
    // The archive's time is the one given, in MS-DOS form.
    expect(view.getUint16(10, true)).toBe((9 << 11) | (30 << 5) | 2);
    expect(view.getUint16(12, true)).toBe(((2026 - 1980) << 9) | (12 << 5) | 16);
  });

  it('tells the bytes deflated of the bytes taken as the pieces end', async () => {
    const seen: [number, number][] = [];
    const zip = new PackageZip(inlineDeflater, new Date(0), (done, taken) => seen.push([done, taken]));
    zip.part('a.xml');
    zip.bytes(rows(1, 10));
    zip.bytes(rows(11, 10));
    await zip.finish();
    expect(seen.length).toBe(2);
    expect(seen.at(-1)![0]).toBe(seen.at(-1)![1]);
  });

  it('counts the pieces waiting to be deflated and says when few enough are left, a failed one included', async () => {
    const held: { bytes: Uint8Array; done: () => void; fail: () => void }[] = [];
    const zip = new PackageZip(
      (bytes) =>
        new Promise((resolve, reject) =>
          held.push({
            bytes,
            done: () => resolve(deflatePiece(bytes)),
            fail: () => reject(new Error('stopped')),
          }),
        ),
      new Date(0),
    );
    zip.part('a.xml');
    for (let i = 0; i < 4; i++) zip.bytes(rows(i * 10, 10));
    expect(zip.waiting).toBe(4);
    let two = false;
    let none = false;
    void zip.fewerWaiting(2).then(() => (two = true));
    void zip.fewerWaiting(0).then(() => (none = true));
    await expect(zip.fewerWaiting(4)).resolves.toBeUndefined();
    held[0]!.done();
    await Promise.resolve();
    await Promise.resolve();
    expect([zip.waiting, two, none]).toEqual([3, false, false]);
    held[1]!.fail();
    held[2]!.done();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([zip.waiting, two, none]).toEqual([1, true, false]);
    held[3]!.done();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([zip.waiting, none]).toEqual([0, true]);
    await expect(zip.finish()).rejects.toThrow('stopped');
  });
});

describe('fallingBack', () => {
  it('deflates the piece the module failed on, and every later one, with fflate, and says why once', () => {
    const reasons: string[] = [];
    let calls = 0;
    const deflate = fallingBack(
      (bytes) => {
        calls += 1;
        if (calls === 2) throw new Error('memory access out of bounds');
        return { data: new Uint8Array([1, 2, 3]), crc: crc32(bytes) };
      },
      (reason) => reasons.push(reason),
    );
    const pieces = [rows(1, 10), rows(11, 10), rows(21, 10)];
    const got = pieces.map((bytes) => deflate(bytes));
    expect(got[0]!.data).toEqual(new Uint8Array([1, 2, 3]));
    expect(got.slice(1)).toEqual(pieces.slice(1).map((bytes) => deflatePiece(bytes)));
    expect(calls).toBe(2);
    expect(reasons).toEqual(['memory access out of bounds']);
  });
});

describe('crc32Combine', () => {
  it('gives the checksum of the joined bytes for pieces of any length', () => {
    const bytes = rows(1, 300);
    for (const cut of [0, 1, 7, 1000, bytes.length - 1, bytes.length]) {
      const a = bytes.subarray(0, cut);
      const b = bytes.subarray(cut);
      expect(crc32Combine(crc32(a), crc32(b), b.length)).toBe(crc32(bytes));
    }
    expect(crc32(encoder.encode('123456789'))).toBe(0xcbf43926);
  });
});
