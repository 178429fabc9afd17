// The developer command line reads archives with its own zip code (zlib);
// it must give the page's entries for the same files.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { deflateRawSync } from 'node:zlib';

import { strToU8, zipSync } from 'fflate';
import { afterAll, beforeAll, expect, it } from 'vitest';

import { loadCore } from '../core';
import { createReader } from './parseFiles';
import { crc32, findSignature, rawZip, type RawMember, withZip64Directory, zipInOrder } from './testZip';

const cli = fileURLToPath(new URL('../../build/native/bin/quorvial-core', import.meta.url));
const dir = mkdtempSync(join(tmpdir(), 'quorvial-parity-'));

beforeAll(async () => {
  await loadCore();
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const isa =
  'ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240105*1200*^*00501*000000001*0*P*:~';
const remit = (pcn: string) =>
  `${isa}GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~BPR*I*100*C*CHK************20240105~` +
  `TRN*1*123*1~N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~CLP*${pcn}*1*100*100**MC*ICN1~SE*7*0001~`;

it.skipIf(!existsSync(cli))('gives the same entries as parseFiles', { timeout: 120_000 }, () => {
  const method12 = zipSync({ 'a.835': [strToU8(remit('M')), { level: 0 }] });
  method12[8] = 12;
  method12[findSignature(method12, [0x50, 0x4b, 1, 2]) + 10] = 12;
  const bomb = zipInOrder([['big.835', strToU8(remit('B'))]], false);
  new DataView(bomb.buffer).setUint32(findSignature(bomb, [0x50, 0x4b, 1, 2]) + 24, 300 * 1024 * 1024, true);
  // A deflate member whose first block has the reserved type 3.
  const badBlock = zipSync({ 'a.835': strToU8(remit('X').repeat(20)) });
  badBlock[30 + 'a.835'.length] = 0x07;
  const many = zipInOrder(
    Array.from({ length: 230 }, (_, i): [string, Uint8Array] => [`f${i}.csv`, strToU8(`a,b\n${i},x\n`)]),
  );
  // Archives that lie or are damaged, read alike by both: a member that
  // inflates past the limit while declaring 1,000 bytes, members whose
  // checksum or size is wrong beside a good one, archives holding no files,
  // and members past the cap that are never inflated.
  const text = strToU8(remit('L'));
  const good: RawMember = { name: 'good.835', method: 8, data: deflateRawSync(text), original: text };
  const lying = rawZip([
    good,
    { name: 'big.835', method: 8, data: deflateRawSync(new Uint8Array(201 * 1024 * 1024)), originalSize: 1000 },
  ]);
  const damaged = rawZip([
    { name: 'crc.835', method: 0, data: text, crc: crc32(text) ^ 1 },
    good,
    {
      name: 'half.835',
      method: 8,
      data: deflateRawSync(text.subarray(0, 90)),
      crc: crc32(text),
      originalSize: text.length,
    },
  ]);
  const pastCap: RawMember[] = Array.from({ length: 150 }, (_, i) => ({
    name: `p${i}.csv`,
    method: 0,
    data: strToU8(`a,b\n${i},y\n`),
  }));
  pastCap.push({ name: 'late.835', method: 12, data: text });
  const files: [string, Uint8Array][] = [
    ['lying.zip', lying],
    ['damaged.zip', damaged],
    ['empty.zip', rawZip([])],
    [
      'folders.zip',
      zipInOrder([
        ['dir/', new Uint8Array(0)],
        ['__MACOSX/._x', text],
      ]),
    ],
    [
      'claims.zip',
      zipInOrder([
        ['a.835', strToU8(remit('A'))],
        ['dir/', new Uint8Array(0)],
        ['__MACOSX/a.835', strToU8(remit('A'))],
        ['empty.835', new Uint8Array(0)],
        ['sub/dir/c.835', strToU8(remit('C'))],
        ['a.835', strToU8(remit('A2'))],
        ['nested.zip', zipSync({ 'x.835': strToU8(remit('N')) })],
        ['777', strToU8(remit('7'))],
      ]),
    ],
    ['notes.csv', strToU8('PK,x\n1,2\n')],
    ['m12.zip', method12],
    ['bomb.zip', bomb],
    ['bad.zip', badBlock],
    ['w.835', strToU8(remit('W').replace('ACME', 'ACM\u00e9'), true)],
    // Shared or overlapping member data, a zip64 directory far past the end,
    // an encrypted member beside a plain one.
    ['shared.zip', rawZip([good, { ...good, name: 'again.835', sharesWith: 0 }])],
    ['overlap.zip', rawZip([{ name: 'x.835', method: 0, data: text, size: text.length + 40 }, good])],
    ['zip64.zip', withZip64Directory(rawZip([good]), 0xffffffff, 2n ** 63n)],
    ['locked.zip', rawZip([{ name: 'secret.835', method: 0, data: text, flags: 1 }, good])],
    ['many.ZIP', many],
    ['past-cap.zip', rawZip(pastCap)],
  ];
  for (const [name, bytes] of files) writeFileSync(join(dir, name), bytes);
  const run = spawnSync(cli, ['parse', ...files.map(([name]) => join(dir, name))], {
    encoding: 'utf8',
    maxBuffer: 1 << 26,
  });
  expect(run.status, run.stderr).toBe(0);
  const native = JSON.parse(run.stdout) as unknown[];
  const page = createReader().parseFiles(files.map(([name, bytes]) => ({ name, buffer: bytes })));
  expect(page.at(-1)).toEqual({
    type: 'error',
    name: '192 more files',
    message: 'Only the first 200 files were read.',
  });
  expect(native).toEqual(page);
});
