// parseFiles with the real WebAssembly core; zip fixtures are built here.
import { deflateRawSync } from 'node:zlib';

import { strToU8, zipSync } from 'fflate';
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore, readFile, sniffFileType } from '../core';
import type { ParseEntry, ParseFile } from '../core/types';
import { createReader } from './parseFiles';
import { crc32, findSignature, rawZip, type RawMember, withZip64Directory, zipInOrder } from './testZip';
import { dropTooLarge, maxArchiveBytes, readZip } from './zip';

beforeAll(async () => {
  await loadCore();
});

const isa =
  'ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240105*1200*^*00501*000000001*0*P*:~';
const remit = (pcn = 'P1') =>
  `${isa}GS*HP*SENDER*TEST*20240105*1200*1*X*005010X221A1~ST*835*0001~BPR*I*100*C*CHK************20240105~` +
  `TRN*1*123*1~N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~CLP*${pcn}*1*100*100**MC*ICN1~SE*7*0001~GE*1*1~IEA*1*1~`;
const claims = `${isa}GS*HC*S*R*20240105*1200*1*X*005010X222A1~ST*837*0001*005010X222A1~BHT*0019*00*1*20240105*1200*CH~CLM*P1*100***11:B:1~SE*4*0001~`;
const file = (name: string, text: string | Uint8Array): ParseFile => ({
  name,
  buffer: typeof text === 'string' ? strToU8(text) : text,
});
const nameOf = (e: ParseEntry) => ('file' in e ? e.file.name : e.name);
const summary = (entries: ParseEntry[]) =>
  entries.map((e) => [e.type, nameOf(e), 'file' in e ? e.file.id : e.type === 'error' ? e.message : '']);

describe('parseFiles: archives', () => {
  it('keeps central-directory order, skips folders, resource forks and empty members, names by last part', () => {
    const zip = zipInOrder([
      ['a.835', strToU8(remit())],
      ['b.835', strToU8(remit())],
      ['folder/', new Uint8Array(0)],
      ['__MACOSX/a.835', strToU8(remit())],
      ['empty.txt', new Uint8Array(0)],
      ['sub/dir/c.835', strToU8(remit())],
      ['other/c.835', strToU8(remit())],
      ['b.835', strToU8(remit('P2'))],
      ['777', strToU8(remit())],
    ]);
    const entries = createReader().parseFiles([file('claims.zip', zip)]);
    // "777" stays last: an object keyed by path would have put it first.
    expect(entries.map(nameOf)).toEqual([
      'claims.zip/a.835',
      'claims.zip/b.835',
      'claims.zip/c.835',
      'claims.zip/c.835',
      'claims.zip/b.835',
      'claims.zip/777',
    ]);
    expect(entries.every((e) => e.type === '835')).toBe(true);
  });

  it('puts archive errors first, with the zip library message', () => {
    const method12 = zipSync({ 'a.835': [strToU8(remit()), { level: 0 }] });
    // Patch the method in the local and central headers to 12.
    method12[8] = 12;
    const central = findSignature(method12, [0x50, 0x4b, 0x01, 0x02]);
    method12[central + 10] = 12;
    const entries = createReader().parseFiles([
      file('corrupt.zip', new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3])),
      file('good.835', remit()),
      file('notes.csv', 'PK,header\n1,2\n'),
      file('m12.zip', method12),
      file('inner.zip', zipSync({ 'nested.zip': zipSync({ 'a.835': strToU8(remit()) }) })),
    ]);
    expect(summary(entries)).toEqual([
      ['error', 'corrupt.zip', 'Could not open zip: invalid zip data'],
      ['error', 'notes.csv', 'Could not open zip: invalid zip data'],
      ['error', 'm12.zip', 'Could not open zip: unknown compression type 12'],
      ['835', 'good.835', 'r1'],
      ['error', 'inner.zip/nested.zip', 'Not recognized as an 835, 837, 277CA, 999 or CSV file.'],
    ]);
  });

  it('reads the first 200 files only and never hands the rest to the core', () => {
    const archive = (prefix: string, n: number) =>
      zipSync(Object.fromEntries(Array.from({ length: n }, (_, i) => [`${prefix}${i}.csv`, strToU8('a,b\n')])));
    const seen: string[] = [];
    const reader = createReader((name, bytes, counter) => {
      seen.push(name);
      return readFile(name, bytes, counter);
    });
    const entries = reader.parseFiles([
      file('one.zip', archive('x', 100)),
      file('two.zip', archive('y', 100)),
      file('three.zip', archive('z', 50)),
    ]);
    expect(entries).toHaveLength(201);
    expect(seen).toHaveLength(200);
    expect(seen.at(-1)).toBe('two.zip/y99.csv');
    expect(entries.at(-1)).toEqual({
      type: 'error',
      name: '50 more files',
      message: 'Only the first 200 files were read.',
    });
  });

  it('refuses an archive that would expand past the bounds', () => {
    const MiB = 1024 * 1024;
    // Stored members whose central-directory entries declare large sizes.
    const declaring = (sizes: number[]) => {
      const zip = zipInOrder(
        sizes.map((_, i) => [`m${i}.835`, strToU8(remit())]),
        false,
      );
      let at = 0;
      for (const size of sizes) {
        at = findSignature(zip, [0x50, 0x4b, 0x01, 0x02], at);
        new DataView(zip.buffer).setUint32(at + 24, size, true);
        at += 4;
      }
      return zip;
    };
    const entries = createReader().parseFiles([
      file('one.zip', declaring([300 * MiB])),
      file('all.zip', declaring([190 * MiB, 190 * MiB, 190 * MiB, 190 * MiB, 190 * MiB, 190 * MiB])),
      file('fine.zip', declaring([190 * MiB])),
    ]);
    expect(summary(entries.slice(0, 2))).toEqual([
      ['error', 'one.zip', 'Could not open zip: a member would expand to more than 200 MiB'],
      ['error', 'all.zip', 'Could not open zip: the members would expand to more than 1 GiB'],
    ]);
    // Within the bounds, but its data is not the size its header declares.
    expect(summary(entries.slice(2))).toEqual([
      ['error', 'fine.zip/m0.835', 'Could not open zip: damaged archive member'],
    ]);
  });
});

describe('parseFiles: damaged and hostile archives', () => {
  const MiB = 1024 * 1024;
  const text = strToU8(remit('G1'));
  const good: RawMember = { name: 'good.835', method: 8, data: deflateRawSync(text), original: text };
  // 201 MiB of zeros deflate to about 200 KB.
  const zeros = deflateRawSync(new Uint8Array(201 * MiB), { level: 9 });

  // Inflating past 200 MiB takes a while on a busy machine.
  it('refuses what inflates past the limit, whatever the headers declare', { timeout: 120_000 }, () => {
    const entries = createReader().parseFiles([
      file('lying.zip', rawZip([good, { name: 'big.835', method: 8, data: zeros, originalSize: 1000, crc: 0 }])),
      file('good.835', remit('G2')),
    ]);
    expect(summary(entries)).toEqual([
      ['error', 'lying.zip', 'Could not open zip: a member would expand to more than 200 MiB'],
      ['835', 'good.835', 'r1'],
    ]);
  });

  it('gives a member whose checksum or size does not match its own error entry', () => {
    const flipped = strToU8(remit('F1'));
    const half = strToU8(remit('H1').slice(0, 150));
    const entries = createReader().parseFiles([
      file(
        'claims.zip',
        rawZip([
          { name: 'crc.835', method: 0, data: flipped, crc: crc32(flipped) ^ 1 },
          good,
          // A complete deflate stream of half the file, under the whole file's size and checksum.
          { name: 'half.835', method: 8, data: deflateRawSync(half), crc: crc32(text), originalSize: text.length },
          { name: 'short.835', method: 0, data: flipped, originalSize: flipped.length + 7 },
        ]),
      ),
    ]);
    expect(summary(entries)).toEqual([
      ['error', 'claims.zip/crc.835', 'Could not open zip: damaged archive member'],
      ['835', 'claims.zip/good.835', 'r1'],
      ['error', 'claims.zip/half.835', 'Could not open zip: damaged archive member'],
      ['error', 'claims.zip/short.835', 'Could not open zip: damaged archive member'],
    ]);
  });

  it('refuses shared or overlapping member data and a directory past the end; names encrypted members', () => {
    const entries = createReader().parseFiles([
      // Every entry points at the one member: a few bytes that would inflate many times over.
      file('shared.zip', rawZip([good, { ...good, name: 'again.835', sharesWith: 0 }])),
      // A stored member whose declared size runs into the next member's header.
      file('overlap.zip', rawZip([{ name: 'x.835', method: 0, data: text, size: text.length + 40 }, good])),
      file('zip64.zip', withZip64Directory(rawZip([good]), 0xffffffff, 2n ** 63n)),
      file(
        'locked.zip',
        rawZip([
          { name: 'secret.835', method: 0, data: text, flags: 1 },
          { ...good, name: 'open.835' },
        ]),
      ),
      file('good.835', remit('G4')),
    ]);
    expect(summary(entries)).toEqual([
      ['error', 'shared.zip', 'Could not open zip: damaged archive: members overlap or share their data'],
      ['error', 'overlap.zip', 'Could not open zip: damaged archive: members overlap or share their data'],
      ['error', 'zip64.zip', 'Could not open zip: invalid zip data'],
      ['error', 'locked.zip/secret.835', 'Could not open zip: encrypted members cannot be read'],
      ['835', 'locked.zip/open.835', 'r1'],
      ['835', 'good.835', 'r2'],
    ]);
  });

  it('bounds what the archives of one drop inflate together', () => {
    const drop = { inflated: maxArchiveBytes - text.length - 10 };
    expect(readZip('a.zip', rawZip([good]), Infinity, drop).members).toHaveLength(1);
    expect(drop.inflated).toBe(maxArchiveBytes - 10);
    expect(() => readZip('b.zip', rawZip([good]), Infinity, drop)).toThrow(dropTooLarge);
    // Declaring less than it inflates to changes nothing.
    expect(() => readZip('c.zip', rawZip([{ ...good, originalSize: 5 }]), Infinity, drop)).toThrow(dropTooLarge);
    expect(drop.inflated).toBe(maxArchiveBytes - 10);
  });

  it('writes each member into the buffer it is given, sized from the header', () => {
    const given: Uint8Array[] = [];
    const allocate = (size: number) => {
      const buffer = new Uint8Array(size);
      given.push(buffer);
      return buffer;
    };
    const stored = strToU8(remit('S1'));
    const { members } = readZip(
      'a.zip',
      rawZip([good, { name: 'stored.835', method: 0, data: stored }, { ...good, name: 'crc.835', crc: 1 }]),
      Infinity,
      { inflated: 0 },
      allocate,
    );
    expect(given.map((b) => b.length)).toEqual([text.length, stored.length, text.length]);
    expect(members[0]!.bytes).toBe(given[0]);
    expect(members[1]!.bytes).toBe(given[1]);
    expect(members[1]!.bytes).toEqual(stored);
    expect(members[2]).toEqual({ name: 'a.zip/crc.835', bytes: new Uint8Array(0), error: 'damaged archive member' });
    // An archive refused for what it declares is given no buffer.
    given.length = 0;
    expect(() => readZip('b.zip', rawZip([good]), Infinity, { inflated: maxArchiveBytes - 10 }, allocate)).toThrow(
      dropTooLarge,
    );
    expect(given).toEqual([]);
  });

  it('names an archive that holds no files', () => {
    const entries = createReader().parseFiles([
      file('empty.zip', rawZip([])),
      file(
        'folders.zip',
        zipInOrder([
          ['dir/', new Uint8Array(0)],
          ['__MACOSX/._a.835', text],
          ['blank.835', new Uint8Array(0)],
        ]),
      ),
      file('good.835', remit('G3')),
    ]);
    expect(summary(entries)).toEqual([
      ['error', 'empty.zip', 'Could not open zip: the archive holds no files'],
      ['error', 'folders.zip', 'Could not open zip: the archive holds no files'],
      ['835', 'good.835', 'r1'],
    ]);
  });

  it('never inflates members past the cap', () => {
    const members: RawMember[] = Array.from({ length: 200 }, (_, i) => ({
      name: `f${i}.csv`,
      method: 0,
      data: strToU8(`a,b\n${i},x\n`),
    }));
    // Past the cap: a method no reader knows and a member that lies about its size.
    members.push({ name: 'late.835', method: 12, data: text });
    members.push({ name: 'late2.835', method: 8, data: zeros, originalSize: 1000, crc: 0 });
    const entries = createReader().parseFiles([file('many.zip', rawZip(members)), file('after.835', remit())]);
    expect(entries).toHaveLength(201);
    expect(entries.at(-1)).toEqual({
      type: 'error',
      name: '3 more files',
      message: 'Only the first 200 files were read.',
    });
  });
});

describe('parseFiles: ids, decoding, sniffing', () => {
  it('numbers X12 files across requests of one reader; CSV and unknown files take none', () => {
    const reader = createReader();
    const first = reader.parseFiles([
      file('a.835', remit()),
      file('b.837', claims),
      file('c.csv', 'Claim,DOS\nP1,2024-01-05\n'),
      file('d.835', remit()),
      file('late.835', `${'x'.repeat(2500)}\nST*835*0001~`),
    ]);
    expect(summary(first)).toEqual([
      ['835', 'a.835', 'r1'],
      ['837', 'b.837', 's2'],
      ['csv', 'c.csv', ''],
      ['835', 'd.835', 'r3'],
      ['error', 'late.835', 'This file does not look like X12 EDI (no ISA/GS/ST header found).'],
    ]);
    expect(summary(reader.parseFiles([file('e.835', remit())]))).toEqual([['835', 'e.835', 'r5']]);
    // Another reader instance has its own counter.
    expect(summary(createReader().parseFiles([file('e.835', remit())]))).toEqual([['835', 'e.835', 'r1']]);
  });

  it('reads a file that is not UTF-8 as windows-1252, but CSV rows as lenient UTF-8', () => {
    // strToU8(..., true) writes one byte per character: 0xFF is not UTF-8.
    const bytes = strToU8(remit().replace('N1*PR*ACME', 'N1*PR*ACM\u00ff'), true);
    const [entry] = createReader().parseFiles([file('w.835', bytes)]);
    expect(entry?.type).toBe('835');
    expect(JSON.stringify(entry)).toContain('ACMÿ');
    const [csv] = createReader().parseFiles([file('w.csv', strToU8('Name,DOS\nJos\u00e9,1\n', true))]);
    expect(csv).toEqual({
      type: 'csv',
      name: 'w.csv',
      rows: [
        ['Name', 'DOS'],
        ['Jos\ufffd', '1'],
      ],
    });
  });

  it('sniffs as the page counts characters', () => {
    const cases: [string, string][] = [
      [`${isa}GS*HP*SENDER*TEST*20240105*1*X*005010X221A1~ST*835*0001~`, '835'],
      ['a,b,c\nST*270*0001~', 'unknown'],
      ['a|b|c\n', 'unknown'],
      ['a,b', 'unknown'],
      ['a,b\n', 'csv'],
      [`${'é'.repeat(3990)}\nST*835`, '835'],
      [`${'\u{1F600}'.repeat(1998)}\nST*835`, 'unknown'],
    ];
    for (const [text, want] of cases) expect(sniffFileType(text), text.slice(0, 30)).toBe(want);
  });
});

describe('a reader over a failing core', () => {
  it('still names every file', () => {
    const reader = createReader(() => {
      throw new Error('memory access out of bounds');
    });
    expect(reader.parseFiles([file('a.835', remit())])).toEqual([
      { type: 'error', name: 'a.835', message: 'Parse failed: memory access out of bounds' },
    ]);
  });
});
