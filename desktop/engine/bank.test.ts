// The bank commands of the engine over the real core: the sample
// remittances, analysed as the workbench asks for it, against a statement
// made for them.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { createEngine } from './client';
import { STALE_ANALYSIS } from './protocol';
import { analysedDemo } from './testing/demoEngine';

const statement = readFileSync(
  fileURLToPath(new URL('../../tests/bank/fixtures/demo-statement.bai', import.meta.url)),
  'utf8',
);

beforeAll(async () => {
  await loadCore();
});

describe('bank commands', () => {
  it('read statements in order, and tie nothing out before an analysis', async () => {
    const engine = createEngine();
    const { deposits, notes } = await engine.call('loadStatement', {
      files: [
        { name: 'demo.bai', text: statement },
        { name: 'empty.csv', text: 'Date,Amount\n' },
        { name: 'extra.csv', text: 'Date,Credit Amount,Description\n12/02/2026,"1,668.60",NORTHWIND\n' },
        { name: 'comma.csv', text: 'Date,Amount\n12/02/2026,"270,00"\n' },
      ],
    });
    expect(deposits.map((d) => d.id)).toEqual(['bai2:0', 'bai2:1', 'bai2:2', 'bai2:3', 'bcsv:0']);
    expect(notes).toEqual([
      {
        fileName: 'comma.csv',
        message: 'Row 2: amount "270,00" is written with a decimal comma and was not read; row skipped.',
      },
    ]);
    expect(deposits[4]).toMatchObject({ source: 'CSV', fileName: 'extra.csv', amount: 166860, date: '2026-12-02' });
    await expect(engine.call('tieOut', { analysisId: 1, deposits })).rejects.toMatchObject({ name: STALE_ANALYSIS });
    await expect(
      engine.call('paymentsPage', { analysisId: 1, tieOutId: null, offset: 0, limit: 20 }),
    ).rejects.toMatchObject({ name: STALE_ANALYSIS });
  });

  it('tie the scope out against the deposits, the matches coming with the cards', async () => {
    const { engine, analysisId } = await analysedDemo();
    const { deposits } = await engine.call('loadStatement', { files: [{ name: 'demo.bai', text: statement }] });
    const tie = await engine.call('tieOut', { analysisId, deposits });
    expect(tie).not.toHaveProperty('matches');
    const page = await engine.call('paymentsPage', { analysisId, tieOutId: tie.tieOutId, offset: 0, limit: 20 });
    expect([page.total, page.tieOutId]).toEqual([3, tie.tieOutId]);
    expect(Object.fromEntries(page.rows.map((p) => [p.trace, p.match?.status]))).toEqual({
      NWEFT000000101: 'matched_trace',
      MCEFT000000102: 'matched_trace',
      BHEFT000000103: 'amount_mismatch',
    });
    expect(tie.unmatchedDeposits.map((d) => d.description)).toEqual(['MISC DEPOSIT']);
    expect([tie.matchedCount, tie.mismatchCount, tie.missingDepositCount]).toEqual([2, 1, 0]);
    // Without a tie-out the same cards come without matches.
    const plain = await engine.call('paymentsPage', { analysisId, tieOutId: null, offset: 1, limit: 1 });
    expect(plain.rows.map((p) => [p.position, p.id, p.match])).toEqual([[2, page.rows[1]!.id, null]]);
  });

  it('give masked cards, with the journal entry of a payment with adjustments', async () => {
    const { engine, analysisId } = await analysedDemo();
    await engine.call('setMasking', { enabled: true });
    const { rows: payments, fileNotes } = await engine.call('paymentsPage', {
      analysisId,
      tieOutId: null,
      offset: 0,
      limit: 20,
    });
    expect(fileNotes).toEqual([]);
    const northwind = payments.find((p) => p.payerName.startsWith('NORTHWIND'))!;
    expect(northwind.trace).not.toBe('NWEFT000000101');
    expect(northwind.plbs.map((r) => [r.reason, r.label])).toEqual([
      ['WO', 'Overpayment recovery'],
      ['FB', 'Forwarding balance'],
    ]);
    expect(northwind.journal?.split('\n')[0]).toBe(
      `Journal Entry — ${northwind.payerName} | Date ${northwind.paymentDate} | Trace ${northwind.trace}`,
    );
    expect(northwind.journal).not.toContain('NW8812345670');
    expect(payments.filter((p) => p.journal === null)).toHaveLength(2);
  });

  it('export the scope as a deposit CSV and an IIF file, never masked', async () => {
    const { engine } = await analysedDemo();
    await engine.call('setMasking', { enabled: true });
    const csv = await engine.call('exportFile', { kind: 'depositCsv', today: '2026-12-16' });
    expect([csv.name, csv.mediaType]).toEqual(['quorvial_qbo_deposits_2026-12-16.csv', 'text/csv;charset=utf-8']);
    const csvText = new TextDecoder('utf-8', { ignoreBOM: true }).decode(csv.bytes);
    expect(csvText.startsWith('\uFEFFDate,Description,')).toBe(true);
    expect(csvText).toContain('"NWEFT000000101"');
    expect(csvText.split('\r\n')).toHaveLength(5);

    const iif = await engine.call('exportFile', { kind: 'iif', today: '2026-12-16' });
    expect([iif.name, iif.mediaType]).toEqual(['quorvial_quickbooks_2026-12-16.iif', 'text/plain;charset=utf-8']);
    const rows = new TextDecoder().decode(iif.bytes).split('\r\n');
    expect(rows.filter((r) => r.startsWith('TRNS\t'))).toHaveLength(3);
    expect(rows.some((r) => r.includes('NWEFT000000101'))).toBe(true);
  });
});
