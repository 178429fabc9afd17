import { afterEach, describe, expect, it, vi } from 'vitest';

import { zipParts, zipPartsThreaded, type PackagePart } from './zipParts';

// Text that deflates like sheet XML, of a given length.
function sheetLike(length: number, seed: number): Uint8Array {
  let text = '';
  for (let row = seed; text.length < length; row++)
    text += `<row r="${row}"><c r="A${row}" t="inlineStr" s="2"><is><t xml:space="preserve">P${(row * 7919) % 10007}</t></is></c><c r="B${row}" s="3"><v>${(row * 31) % 997}.${row % 100}</v></c></row>`;
  return new TextEncoder().encode(text.slice(0, length));
}

const copies = (parts: PackagePart[]): PackagePart[] =>
  parts.map((part) => ({ path: part.path, bytes: part.bytes.slice() }));

describe('zipPartsThreaded', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('writes the same archive as zipSync, byte for byte, in the parts order', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 1, 14, 5, 9));
    const cases: PackagePart[][] = [
      [],
      [{ path: '[Content_Types].xml', bytes: new Uint8Array(0) }],
      [
        { path: '[Content_Types].xml', bytes: sheetLike(1359, 1) },
        { path: '_rels/.rels', bytes: sheetLike(295, 2) },
        // Large parts, finished by their threads in any order.
        { path: 'xl/worksheets/sheet1.xml', bytes: sheetLike(900_000, 3) },
        { path: 'xl/worksheets/sheet2.xml', bytes: sheetLike(160_000, 4) },
        { path: 'xl/worksheets/sheet3.xml', bytes: sheetLike(159_999, 5) },
        { path: 'xl/worksheets/sheet4.xml', bytes: sheetLike(300_000, 6) },
      ],
      // A name outside ASCII: the library's own writer.
      [{ path: 'lettre_é.xml', bytes: sheetLike(200_000, 7) }],
    ];
    for (const parts of cases) {
      const expected = zipParts(copies(parts));
      const threaded = await zipPartsThreaded(copies(parts));
      expect(Buffer.from(threaded).equals(Buffer.from(expected))).toBe(true);
    }
  });
});
