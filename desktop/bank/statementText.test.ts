// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import { statementText } from './statementText';

function utf16(text: string, bigEndian: boolean): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(2 + text.length * 2);
  out.set(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]);
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    out[2 + 2 * i + (bigEndian ? 1 : 0)] = unit & 0xff;
    out[2 + 2 * i + (bigEndian ? 0 : 1)] = unit >> 8;
  }
  return out;
}

describe('statementText', () => {
  it('reads UTF-16 by its byte-order mark, else UTF-8', async () => {
    const bai = '01,BANK\r\n16,165,1000,0,,,ÉFT\r\n';
    const cases: [Uint8Array<ArrayBuffer>, string][] = [
      [utf16(bai, false), bai],
      [utf16(bai, true), bai],
      [new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(bai)]), bai],
      [new Uint8Array([0x41, 0xff, 0x42]), 'A\uFFFDB'],
    ];
    for (const [bytes, text] of cases) expect(await statementText(new Blob([bytes]))).toBe(text);
  });
});
