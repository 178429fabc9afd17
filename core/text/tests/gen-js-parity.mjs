// Computes what the page's script engine gives for a table of awkward strings
// (trim, toUpperCase, toLowerCase, length, and the 2,000- and 4,000-unit cuts)
// and writes it as the golden file the core's text tests compare against.
//   node core/text/tests/gen-js-parity.mjs          rewrite the golden file
//   node core/text/tests/gen-js-parity.mjs --check  fail when it is stale
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const golden = fileURLToPath(new URL('./fixtures/js-parity.json', import.meta.url));
const emoji = '\u{1F600}';
const inputs = [
  '  plain  ',
  '\u00A0 12.50 \u00A0',
  '\uFEFFISA',
  '\u3000ST*835',
  '\u0085NEL stays\u0085',
  '\u180Emongolian vowel separator stays',
  '\t\n\v\f\r \u1680\u2000\u200A\u2028\u2029\u202F\u205F text',
  'straße',
  'ß',
  'İstanbul',
  'ﬅ*835*0001',
  'ŉ ǰ ΐ',
  'ΟΔΟΣ Σ ΑΣ.',
  'ΌΣΟΣ',
  'Fecha de atención',
  'FECHA DE ATENCIÓN',
  '\u212A kelvin',
  'ǅ ǈ ǋ',
  emoji + 'x' + emoji,
  'é'.repeat(1999) + emoji + 'ST',
  'a'.repeat(1999) + emoji + 'b',
  emoji.repeat(1998) + 'ST*835',
  'é'.repeat(3990) + 'ST*835',
  'x'.repeat(3999) + emoji,
];
const cases = inputs.map((s) => ({
  input: s,
  trim: s.trim(),
  trimStart: s.trimStart(),
  trimEnd: s.trimEnd(),
  upper: s.toUpperCase(),
  lower: s.toLowerCase(),
  length: s.length,
  // A cut that would split a surrogate pair drops the whole pair.
  cut2000: cutWhole(s, 2000),
  cut4000: cutWhole(s, 4000),
}));
function cutWhole(s, n) {
  let out = s.slice(0, n);
  const last = out.charCodeAt(out.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) out = out.slice(0, -1);
  return out;
}
const text = JSON.stringify({ node: process.version, cases }, null, 1) + '\n';
if (process.argv.includes('--check')) {
  const current = JSON.parse(readFileSync(golden, 'utf8'));
  if (JSON.stringify(current.cases) !== JSON.stringify(cases)) {
    console.error('js-parity.json is stale: run node core/text/tests/gen-js-parity.mjs');
    process.exit(1);
  }
  console.log('js-parity.json matches this Node');
} else {
  writeFileSync(golden, text);
}
