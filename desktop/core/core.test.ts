// The real WebAssembly module, loaded in Node as the page loads it.
import { beforeAll, describe, expect, it } from 'vitest';

import {
  detectDelimiters,
  formatCents,
  isX12FatalError,
  loadCore,
  parseCents,
  parseCsv,
  sniffDelimiter,
  splitSegments,
  tryParseCents,
} from './index';

beforeAll(async () => {
  await loadCore();
});

const isa =
  'ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240105*1200*^*00501*000000001*0*P*:~';

describe('splitSegments', () => {
  it('gives the delimiters, the kept segments and the flag as records', () => {
    const result = splitSegments(`\uFEFF${isa}\nGS*HP*S*R~ST*835*0001~CLP*A1**12.30*~bad-id*x~SE*4*0001~`);
    expect(result.hasIsa).toBe(true);
    expect(result.delimiters).toEqual({ element: '*', component: ':', segment: '~', repetition: '^' });
    expect(result.segments.map((s) => [s.index, s.id])).toEqual([
      [0, 'ISA'],
      [1, 'GS'],
      [2, 'ST'],
      [3, 'CLP'],
      [4, 'SE'],
    ]);
    // Elements exactly as written, empty ones and trailing ones kept; raw without terminator.
    expect(result.segments[3]).toEqual({
      index: 3,
      id: 'CLP',
      elements: ['CLP', 'A1', '', '12.30', ''],
      raw: 'CLP*A1**12.30*',
    });
  });

  it('reads a file without an envelope one segment per line, with no repetition separator', () => {
    const result = splitSegments('ST*835*0001\r\nst*x\r\nSE*2*0001\r\n');
    expect(result.hasIsa).toBe(false);
    expect(result.delimiters).toEqual({ element: '*', component: ':', segment: '\n', repetition: null });
    expect(result.segments.map((s) => s.elements)).toEqual([
      ['ST', '835', '0001'],
      ['ST', 'x'],
      ['SE', '2', '0001'],
    ]);
  });

  it.each([
    ['plain text', 'hello, world', 'This file does not look like X12 EDI (no ISA/GS/ST header found).'],
    ['no transaction', 'GS*HP*S*R~GE*1*1~', 'No ST transaction set found in file.'],
  ])('refuses %s with an X12FatalError', (_label, text, message) => {
    let caught: unknown;
    try {
      splitSegments(text);
    } catch (error) {
      caught = error;
    }
    expect(isX12FatalError(caught)).toBe(true);
    expect((caught as Error).message).toBe(message);
  });

  it('detects delimiters without failing', () => {
    expect(detectDelimiters('nothing here')).toEqual({
      delimiters: { element: '*', component: ':', segment: '~', repetition: '^' },
      hasIsa: false,
    });
  });
});

describe('money', () => {
  it.each<[string | number | null, number]>([
    ['$1,234.56', 123456],
    [' -12.345 ', -1235],
    ['0.005', 1],
    ['', 0],
    [null, 0],
    [12.5, 1250],
  ])('parseCents(%j) is %d', (input, cents) => {
    expect(parseCents(input)).toBe(cents);
  });

  it('refuses text that is not money, and more than 13 digits', () => {
    expect(() => parseCents('12.3.4')).toThrow(Error);
    expect(tryParseCents('12.3.4')).toBeNull();
    expect(tryParseCents('12345678901234')).toBeNull();
    expect(tryParseCents('1234567890123.45')).toBe(123456789012345);
  });

  it('formats cents', () => {
    expect(formatCents(123456)).toBe('$1,234.56');
    expect(formatCents(-5)).toBe('-$0.05');
    expect(formatCents(500, { sign: true })).toBe('+$5.00');
    expect(formatCents(500, { symbol: false })).toBe('5.00');
  });
});

describe('csv', () => {
  it('decodes rows and sniffs the delimiter', () => {
    expect(parseCsv('a,"b ""c"""\r\n1,2\n')).toEqual([
      ['a', 'b "c"'],
      ['1', '2'],
    ]);
    expect(sniffDelimiter('a;b;c\n1,2')).toBe(';');
  });
});
