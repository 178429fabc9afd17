// The engine on the real WebAssembly core (here on the test's own thread, as
// on a page without workers) against the developer CLI's whole records: its
// summaries, analysis head, queue, claim and payment pages, claim details and
// tie-out say what the whole parse, analysis and tie-out say, masked and
// unmasked.
import { execFileSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { strToU8, zipSync } from 'fflate';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { generateDemoFiles, loadCore } from '../core';
import type { AnalysisResult, DepositTieOut, ParseEntry, RemitFile } from '../core/types';
import { createReader } from '../readers/parseFiles';
import { rawZip, type RawMember } from '../readers/testZip';
import type { Engine } from './client';
import { createEngine, isSuperseded } from './client';
import type { IngestEntry, ItemStates, QueueFilter, RemitSummary } from './protocol';
import { STALE_ANALYSIS } from './protocol';
import { analyzeEverything } from './testing/requests';

const root = fileURLToPath(new URL('../..', import.meta.url));
const cli = join(root, 'build/native/bin/quorvial-core');
const multi = join(root, 'core/engine/tests/fixtures/multi');
const statementPath = join(root, 'tests/bank/fixtures/demo-statement.bai');
const today = '2026-12-16';
let dir = '';

beforeAll(async () => {
  await loadCore();
  dir = mkdtempSync(join(tmpdir(), 'quorvial-engine-'));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

interface Set {
  name: string;
  paths: () => string[];
  settings: Record<string, unknown>;
}

const sets: Set[] = [
  {
    name: 'the sample data',
    paths: () => {
      const files = generateDemoFiles(today);
      for (const f of files) writeFileSync(join(dir, f.name), f.text);
      return files.map((f) => join(dir, f.name));
    },
    settings: {},
  },
  {
    name: 'the multi-payer fixtures',
    paths: () =>
      ['summit_era.835', 'medicare_era.835', 'lakeside_claims.837', 'summit_277ca.277'].map((n) => join(multi, n)),
    settings: JSON.parse(readFileSync(join(multi, 'settings.json'), 'utf8')) as Record<string, unknown>,
  },
];

function run(args: string[]): string {
  return execFileSync(cli, args, { maxBuffer: 256 * 1024 * 1024 }).toString();
}

async function load(engine: Engine, paths: string[], settings: Record<string, unknown>) {
  // The realm's one engine state still holds the files of earlier tests: a
  // file already loaded would not be read again.
  await engine.call('clear', {});
  const files = paths.map((p) => ({ name: p.split('/').pop()!, buffer: new Uint8Array(readFileSync(p)) }));
  const reply = await engine.call('ingest', { files, counter: 'worker' });
  const handles = (type: IngestEntry['type']) =>
    reply.entries.filter((e) => e.type === type).map((e) => (e as { file: { handle: number } }).file.handle);
  const args = analyzeEverything(
    { remits: handles('835'), submissions: handles('837'), acks: handles('ack') },
    { ...settings, today },
  );
  const analyzed = await engine.call('analyze', args);
  return { reply, args, analyzed, head: analyzed.analysis! };
}

const everything: QueueFilter = { type: 'all', payer: 'all', status: 'all', search: '' };

describe.runIf(existsSync(cli))('the engine against the whole records', () => {
  for (const set of sets) {
    for (const masked of [false, true]) {
      it(`gives ${set.name} ${masked ? 'masked' : 'unmasked'} as the CLI reads and analyses it`, async () => {
        const paths = set.paths();
        const settingsFile = join(dir, 'settings.json');
        writeFileSync(settingsFile, JSON.stringify(set.settings));
        const whole = JSON.parse(
          run(['analyze', '--today', today, '--settings', settingsFile, ...paths]),
        ) as AnalysisResult;
        const parsed = JSON.parse(run(['parse', ...paths])) as ParseEntry[];
        const remits = parsed.filter((e) => e.type === '835').map((e) => e.file as RemitFile);

        const engine = createEngine();
        expect(engine.mode).toBe('page');
        await engine.call('setMasking', { enabled: masked });
        const { reply, head } = await load(engine, paths, set.settings);

        // Summaries.
        const summaries = reply.entries.filter((e) => e.type === '835').map((e) => e.file as RemitSummary);
        expect(summaries.map((s) => [s.id, s.name, s.payments, s.claims])).toEqual(
          remits.map((r) => [r.id, r.name, r.payments.length, r.payments.reduce((n, p) => n + p.claims.length, 0)]),
        );
        expect(summaries.map((s) => s.payees)).toEqual(
          remits.map((r) => r.payments.map((p) => ({ tin: p.payee.tin, npi: p.payee.npi, name: p.payee.name }))),
        );

        // The head is the whole result less its lists.
        for (const key of ['summary', 'matchSummary', 'payers', 'systemicPatterns', 'baselines'] as const)
          expect(head[key]).toEqual(whole[key]);
        expect(head.itemCount).toBe(whole.items.length);

        // The queue, all of it, in pages of 2.
        const rows = [];
        for (let offset = 0; ; offset += 2) {
          const page = await engine.call('queuePage', {
            analysisId: head.analysisId,
            filter: everything,
            states: {},
            offset,
            limit: 2,
          });
          rows.push(...page.rows);
          if (page.rows.length < 2) break;
        }
        expect(rows.map((r) => r.id)).toEqual(whole.items.map((i) => i.id));
        const identifiers = await Promise.all(
          whole.items.map(async (item) => {
            const kind = item.type === 'plb' ? 'icn' : 'pcn';
            return (await engine.call('tokens', { kind, values: [item.pcn] })).tokens[0];
          }),
        );
        expect(rows.map((r) => r.identifier)).toEqual(identifiers);
        if (!masked) {
          expect(rows.map((r) => r.identifier)).toEqual(whole.items.map((i) => i.pcn));
          expect(rows.map((r) => r.reason)).toEqual(whole.items.map((i) => i.reason));
        }
        expect(rows.map((r) => [r.billed, r.paid, r.recoverable, r.score, r.deadline])).toEqual(
          whole.items.map((i) => [i.billed, i.paid, i.recoverable, i.score, i.deadline]),
        );

        // The claims list and every claim's detail.
        const claims = await engine.call('claimsPage', {
          analysisId: head.analysisId,
          filter: { outcome: 'all', search: '' },
          offset: 0,
          limit: 10000,
        });
        const wholeClaims = remits.flatMap((r) => r.payments.flatMap((p) => p.claims.map((c) => ({ r, p, c }))));
        expect(claims.rows.map((r) => [r.claimId, r.payer, r.charge, r.paid, r.balanced])).toEqual(
          wholeClaims.map(({ p, c }) => [c.id, p.payer.name, c.charge, c.paid, c.balanced]),
        );
        for (const { r, c } of wholeClaims) {
          const detail = await engine.call('claimDetail', { analysisId: head.analysisId, claimId: c.id });
          expect(detail?.serviceLines.map((l) => [l.id, l.procedure, l.charge, l.paid])).toEqual(
            c.serviceLines.map((l) => [l.id, l.procedure, l.charge, l.paid]),
          );
          expect(detail?.segments.map((s) => s.index)).toEqual(
            Array.from({ length: c.segmentEnd - c.segmentStart + 1 }, (_, i) => c.segmentStart + i),
          );
          if (!masked) {
            expect(detail?.pcn).toBe(c.pcn);
            const d = r.delimiters;
            expect(detail?.segments.map((s) => s.text)).toEqual(
              r.segments
                .slice(c.segmentStart, c.segmentEnd + 1)
                .map((e) => e.join(d.element) + (d.segment === '\n' ? '' : d.segment)),
            );
          } else {
            expect(detail?.pcn).toBe((await engine.call('tokens', { kind: 'pcn', values: [c.pcn] })).tokens[0]);
          }
        }

        // The payment cards in pages of 2, each with its match against a
        // statement, as the CLI ties the files out.
        const payments = remits.flatMap((r) => r.payments.map((p) => ({ r, p })));
        // (Given every file, it numbers them as the parse does and leaves out
        // those that are not remittances; it also names the exports it would write.)
        const wholeTie = JSON.parse(
          execFileSync(cli, ['tieout', '--statement', statementPath, ...paths], {
            stdio: ['ignore', 'pipe', 'ignore'],
          }).toString(),
        ) as DepositTieOut & { exportNames?: unknown };
        const { deposits } = await engine.call('loadStatement', {
          files: [{ name: 'demo-statement.bai', text: readFileSync(statementPath, 'utf8') }],
        });
        expect(deposits).toEqual(wholeTie.deposits);
        const tie = await engine.call('tieOut', { analysisId: head.analysisId, deposits });
        const { matches, ...counters } = wholeTie;
        delete (counters as Partial<typeof wholeTie>).deposits;
        delete counters.exportNames;
        expect(tie).toEqual({ ...counters, analysisId: head.analysisId, tieOutId: tie.tieOutId });
        const cards = [];
        for (let offset = 0; ; offset += 2) {
          const page = await engine.call('paymentsPage', {
            analysisId: head.analysisId,
            tieOutId: tie.tieOutId,
            offset,
            limit: 2,
          });
          expect(page.total).toBe(payments.length);
          cards.push(...page.rows);
          if (page.rows.length < 2) break;
        }
        expect(cards.map((c) => c.match)).toEqual(payments.map(({ p }) => matches[p.id]));
        expect(
          cards.map((c) => [c.position, c.id, c.fileName, c.controlNumber, c.amount, c.payerName, c.claims, c.totals]),
        ).toEqual(
          payments.map(({ r, p }, i) => [
            i + 1,
            p.id,
            r.name,
            p.controlNumber,
            p.amount,
            p.payer.name,
            p.claims.length,
            p.totals,
          ]),
        );
        expect(cards.map((c) => c.issues)).toEqual(payments.map(({ p }) => p.issues));
        for (const [i, { p }] of payments.entries()) {
          const adjustments = p.plbs.flatMap((plb) => plb.adjustments.map((a) => ({ plb, a })));
          expect(cards[i]!.plbs.map((row) => [row.reason, row.fiscalPeriodDate, row.amount])).toEqual(
            adjustments.map(({ plb, a }) => [a.reason, plb.fiscalPeriodDate, a.amount]),
          );
          const refs = adjustments.map(({ a }) => a.reference);
          const tokens = async (kind: 'trace' | 'icn', values: string[]) =>
            (await engine.call('tokens', { kind, values })).tokens;
          expect(cards[i]!.trace).toBe((await tokens('trace', [p.traceNumber]))[0]);
          expect(cards[i]!.plbs.map((row) => row.reference)).toEqual(
            (await tokens('icn', refs)).map((t, k) => (refs[k] ? t : '')),
          );
          expect(cards[i]!.journal === null).toBe(adjustments.length === 0);
          if (!masked) expect(cards[i]!.trace).toBe(p.traceNumber);
        }
        engine.terminate();
      }, 60_000);
    }
  }
});

describe('the command map on the real core', () => {
  it('reads an intake as parseFiles does: archives, CSV rows, errors and the cap', async () => {
    const files = generateDemoFiles(today);
    const zip = zipSync(Object.fromEntries(files.map((f) => [`in/${f.name}`, strToU8(f.text)])));
    const intake = () => [
      { name: 'all.zip', buffer: zip.slice() },
      { name: 'c.csv', buffer: strToU8('a,b\n1,2\n') },
      { name: 'x.txt', buffer: strToU8('hello') },
      { name: 'bad.zip', buffer: strToU8('PK\u0003\u0004 not really') },
      ...Array.from({ length: 200 }, (_, i) => ({ name: `n${i}.csv`, buffer: strToU8('a\n') })),
    ];
    const engine = createEngine();
    await engine.call('clear', {});
    const shares: number[] = [];
    const reply = await engine.call(
      'ingest',
      { files: intake(), counter: 'worker' },
      { onProgress: (share) => shares.push(share) },
    );
    // The share only grows, as the bytes come and the files are read, and ends whole.
    expect(shares.length).toBeGreaterThan(0);
    expect(shares).toEqual([...shares].sort((x, y) => x - y));
    expect(shares.at(-1)).toBe(1);
    const whole = createReader().parseFiles(intake());
    const shape = (e: IngestEntry | ParseEntry) =>
      e.type === 'csv' || e.type === 'error' || e.type === 'info'
        ? e
        : { type: e.type, id: e.file.id, name: e.file.name };
    expect(reply.entries.map(shape)).toEqual(whole.map(shape));
    expect(Number.isInteger(reply.ms)).toBe(true);
    engine.terminate();
  }, 60_000);

  it('reads archive members inflated into the core as parseFiles reads them, damaged ones and copies included', async () => {
    const remit = (pcn: string, payer = 'ACME') =>
      strToU8(
        `ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240105*1200*^*00501*000000001*0*P*:~` +
          `GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~BPR*I*100*C*CHK************20240105~` +
          `TRN*1*${pcn}*1~N1*PR*${payer}~N1*PE*CLINIC*XX*1234567893~CLP*${pcn}*1*100*100**MC*ICN1~SE*7*0001~GE*1*1~IEA*1*1~`,
        payer !== 'ACME',
      );
    const deflated = (name: string, text: Uint8Array): RawMember => ({
      name,
      method: 8,
      data: deflateRawSync(text),
      original: text,
    });
    const intake = () => [
      {
        name: 'claims.zip',
        buffer: rawZip([
          deflated('a.835', remit('A1')),
          { name: 'stored.835', method: 0, data: remit('S1') },
          { name: 'crc.835', method: 0, data: remit('C1'), crc: 1 },
          // windows-1252: decoded in the core from the member's own buffer.
          deflated('latin.835', remit('L1', 'ACM\u00c9')),
          { name: 'locked.835', method: 0, data: remit('E1'), flags: 1 },
          { name: 'notes.csv', method: 0, data: strToU8('Claim,DOS\nP1,2024-01-05\n') },
        ]),
      },
      {
        name: 'shared.zip',
        buffer: rawZip([deflated('x.835', remit('X1')), { ...deflated('y.835', remit('X1')), sharesWith: 0 }]),
      },
      { name: 'plain.835', buffer: remit('P1') },
    ];
    const engine = createEngine();
    await engine.call('clear', {});
    const reply = await engine.call('ingest', { files: intake(), counter: 'worker' });
    const whole = createReader().parseFiles(intake());
    const shape = (e: IngestEntry | ParseEntry) => {
      if (e.type !== '835') return e.type === 'csv' || e.type === 'error' || e.type === 'info' ? e : e.type;
      const f = e.file;
      const payers = 'payerNames' in f ? f.payerNames : f.payments.map((p) => p.payer.name);
      return { id: f.id, name: f.name, size: f.size, payers };
    };
    expect(reply.entries.map((e) => e.type)).toEqual(['error', '835', '835', 'error', '835', 'error', 'csv', '835']);
    expect(reply.entries.map(shape)).toEqual(whole.map(shape));
    expect(reply.entries.map(shape)[4]).toMatchObject({ name: 'claims.zip/latin.835', payers: ['ACM\u00c9'] });
    // Dropped again, the members read from the core's buffers are known by their bytes.
    const again = await engine.call('ingest', { files: intake(), counter: 'worker' });
    expect(again.entries.filter((e) => e.type === 'info').map((e) => e.name)).toEqual([
      'claims.zip/a.835',
      'claims.zip/stored.835',
      'claims.zip/latin.835',
      'plain.835',
    ]);
    engine.terminate();
  }, 60_000);

  it('refuses a replaced analysis by name, answers failures with their message, and drops superseded pages', async () => {
    // One engine state per realm: earlier tests left masking on.
    const engine = createEngine();
    await engine.call('clear', {});
    await engine.call('setMasking', { enabled: false });
    const files = generateDemoFiles(today);
    const demo = await engine.call('loadDemo', { today });
    expect(demo.entries.map((e) => e.type)).toEqual(files.map((f) => (f.name.endsWith('.837') ? '837' : '835')));
    // The sample data is named by the page's counter, user files by the engine's: both start at 1.
    const own = await engine.call('ingest', {
      files: [{ name: files[1]!.name, buffer: new TextEncoder().encode(files[1]!.text) }],
      counter: 'worker',
    });
    const ids = [...demo.entries, ...own.entries].map((e) => (e.type === '835' || e.type === '837' ? e.file.id : ''));
    expect(ids.filter((id) => id === 'r2')).toHaveLength(1);
    expect(own.entries[0]!.type === '835' && own.entries[0]!.file.id).toBe('r1');

    const handles = demo.entries.map((e) => (e as { file: { handle: number } }).file.handle);
    const args = analyzeEverything({ remits: handles.slice(1), submissions: handles.slice(0, 1) }, { today });
    const first = (await engine.call('analyze', args)).analysis!;
    const second = (await engine.call('analyze', { ...args, options: { today, ghostDays: 60 } })).analysis!;
    expect(second.analysisId).not.toBe(first.analysisId);

    const ask = (analysisId: number, search: string) =>
      engine.call(
        'queuePage',
        { analysisId, filter: { ...everything, search }, states: {}, offset: 0, limit: 5 },
        { supersede: 'queue' },
      );
    await expect(ask(first.analysisId, '')).rejects.toMatchObject({ name: STALE_ANALYSIS });
    const stale = ask(second.analysisId, 'a');
    const current = ask(second.analysisId, '');
    await expect(stale).rejects.toSatisfy(isSuperseded);
    expect((await current).total).toBe(second.itemCount);

    // An analysis asked with the items' decisions brings their figures, the
    // same as asked apart of the new analysis; asked without, none.
    const [row] = (await current).rows;
    const states: ItemStates = {
      [row!.key]: { status: 'recovered', recoveredCents: 1234, updatedAt: '2026-12-01T10:00:00.000Z' },
    };
    const withStats = await engine.call('analyze', { ...args, states });
    const analysisId = withStats.analysis!.analysisId;
    expect(withStats.stats).toEqual(await engine.call('itemStats', { analysisId, states }));
    const undecided = await engine.call('itemStats', { analysisId, states: {} });
    expect(withStats.stats!.openCount).toBe(undecided.openCount - 1);
    expect('stats' in (await engine.call('analyze', args))).toBe(false);

    await expect(engine.call('tokens', { kind: 'nope' as 'pcn', values: ['x'] })).rejects.toThrow(
      'Unknown identifier kind "nope".',
    );
    await expect(engine.call('forget', { handles: [handles[0]!] })).resolves.toEqual({});
    await expect(engine.call('analyze', args)).rejects.toThrow(`No loaded submission file has handle ${handles[0]}.`);

    const raw = await engine.call('exportFile', { kind: 'rawX12', today });
    expect(raw.name).toBe(`quorvial_raw_original_${today}.txt`);
    expect(new TextDecoder().decode(raw.bytes).startsWith('### ')).toBe(true);
    await expect(engine.call('exportFile', { kind: 'nope' } as never)).rejects.toThrow('Unknown export "nope".');
    engine.terminate();
  }, 60_000);
});
