// Writes what the page's TextDecoder gives for a table of byte sequences
// (strict UTF-8, lenient UTF-8 and windows-1252) as the golden file the
// core's decoding tests compare against.
//   node core/readers/tests/gen-decode-vectors.mjs          rewrite the file
//   node core/readers/tests/gen-decode-vectors.mjs --check  fail when stale
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const golden = fileURLToPath(new URL('./fixtures/decode-vectors.json', import.meta.url));
const hex = (s) => s.replace(/\s+/g, '');
const inputs = [
  '',
  '41 42 43',
  'EF BB BF 41',
  'EF BB BF EF BB BF 41',
  'EF BB',
  'FF FE 41 00',
  'C3 A9',
  'E9',
  '4E 41 4D 45 E9 2A 4A 4F 53 C9',
  'F0 9F 98 80',
  'F0 80 80 41',
  'E2 82 41',
  'E2 82',
  'C0 80',
  'C1 BF',
  'ED A0 80',
  'ED 9F BF',
  'EE 80 80',
  'F4 8F BF BF',
  'F4 90 80 80',
  'F5 80 80 80',
  'F8 88 80 80 80',
  '80 BF',
  'C2',
  'E0 80 80',
  'E0 A0 80',
  'F0 8F BF BF',
  'F0 90 80 80',
  'C3 28',
  'E1 80 C3 A9',
  '81 8D 8F 90 9D',
  '80 82 83 84 85 86 87 88 89 8A 8B 8C 8E 91 92 93 94 95 96 97 98 99 9A 9B 9C 9E 9F',
  'A0 A9 AE B5 BF C0 D7 DF E0 F7 FF',
  '00 09 0A 0D 1C 1F 7F',
].map(hex);
// windows-1252 as the encoding standard and the browsers decode it. Node 20's
// TextDecoder('latin1') maps 0x80-0x9F to C1 controls instead, so that range
// goes through the standard's table here; everything else is Node's own.
const high = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039,
  0x152, 0x8d, 0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc,
  0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];
const windows1252 = (b) =>
  Array.from(new TextDecoder('latin1').decode(b), (ch) => {
    const c = ch.charCodeAt(0);
    return c >= 0x80 && c < 0xa0 ? String.fromCharCode(high[c - 0x80]) : ch;
  }).join('');
const bytesOf = (h) => Uint8Array.from(h.match(/../g) ?? [], (b) => parseInt(b, 16));
const strict = (b) => {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(b);
  } catch {
    return null;
  }
};
const cases = inputs.map((h) => {
  const b = bytesOf(h);
  return {
    bytes: h,
    strict: strict(b),
    lenient: new TextDecoder('utf-8').decode(b),
    windows1252: windows1252(b),
  };
});
// Every byte on its own through windows-1252.
const all = Uint8Array.from({ length: 256 }, (_, i) => i);
cases.push({
  bytes: Array.from(all, (b) => b.toString(16).padStart(2, '0').toUpperCase()).join(''),
  strict: strict(all),
  lenient: new TextDecoder('utf-8').decode(all),
  windows1252: windows1252(all),
});
const text = JSON.stringify({ node: process.version, cases }, null, 1) + '\n';
if (process.argv.includes('--check')) {
  const current = JSON.parse(readFileSync(golden, 'utf8'));
  if (JSON.stringify(current.cases) !== JSON.stringify(cases)) {
    console.error('decode-vectors.json is stale: run node core/readers/tests/gen-decode-vectors.mjs');
    process.exit(1);
  }
} else {
  writeFileSync(golden, text);
}
