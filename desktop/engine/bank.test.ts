// The bank commands over the real core: the sample remittances, registered
// and scoped as the engine does it, against a statement made for them.
import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';

import { bankExport, bankHandlers } from './bank';
import type { BankScope } from './bank';
import { scopeDemo } from './testing/demoScope';

const statement = readFileSync(new URL('../../tests/bank/fixtures/demo-statement.bai', import.meta.url), 'utf8');
let current: BankScope | null = null;
const handlers = bankHandlers(() => current);

beforeAll(async () => {
  await loadCore();
});

describe('bank commands', () => {
  it('reads statements in order and ties the scope out against them', () => {
    current = null;
    const { deposits } = handlers.loadStatement({
      files: [
        { name: 'demo.bai', text: statement },
        { name: 'empty.csv', text: 'Date,Amount\n' },
        { name: 'extra.csv', text: 'Date,Credit Amount,Description\n12/02/2026,"1,668.60",NORTHWIND\n' },
      ],
    });
    expect(deposits.map((d) => d.id)).toEqual(['bai2:0', 'bai2:1', 'bai2:2', 'bai2:3', 'bcsv:0']);
    expect(deposits[4]).toMatchObject({ source: 'CSV', fileName: 'extra.csv', amount: 166860, date: '2026-12-02' });

    // Before any analysis: no payment, every deposit unmatched.
    const before = handlers.tieOut({ deposits });
    expect(before.matches).toEqual({});
    expect(before.unmatchedDeposits).toHaveLength(5);

    current = scopeDemo(false);
    const tie = handlers.tieOut({ deposits });
    const byTrace = Object.fromEntries(
      handlers.bankPayments().payments.map((p) => [p.trace, tie.matches[p.id]?.status]),
    );
    expect(byTrace).toEqual({
      NWEFT000000101: 'matched_trace',
      MCEFT000000102: 'matched_trace',
      BHEFT000000103: 'amount_mismatch',
    });
    expect(tie.unmatchedDeposits.map((d) => d.description)).toEqual(['MISC DEPOSIT', 'NORTHWIND']);
    expect(tie.matchedCount).toBe(2);
    expect(tie.mismatchCount).toBe(1);
  });

  it('gives masked cards with the journal entry of a payment with adjustments', () => {
    current = scopeDemo(true);
    const { payments, fileNotes } = handlers.bankPayments();
    expect(fileNotes).toEqual([]);
    const northwind = payments.find((p) => p.payerName.startsWith('NORTHWIND'));
    expect(northwind?.trace).not.toBe('NWEFT000000101');
    expect(northwind?.plbs.map((r) => [r.reason, r.label])).toEqual([
      ['WO', 'Overpayment recovery'],
      ['FB', 'Forwarding balance'],
    ]);
    expect(northwind?.journal?.split('\n')[0]).toBe(
      `Journal Entry — ${northwind?.payerName} | Date ${northwind?.paymentDate} | Trace ${northwind?.trace}`,
    );
    expect(northwind?.journal).not.toContain('NW8812345670');
    expect(payments.filter((p) => p.journal === null)).toHaveLength(2);
  });

  it('exports the scope as a deposit CSV and an IIF file, never masked', () => {
    current = scopeDemo(true);
    const csv = bankExport({ kind: 'depositCsv', today: '2026-12-16' }, () => current);
    expect(csv.name).toBe('quorvial_qbo_deposits_2026-12-16.csv');
    expect(csv.mediaType).toBe('text/csv;charset=utf-8');
    const csvText = new TextDecoder('utf-8', { ignoreBOM: true }).decode(csv.bytes);
    expect(csvText.startsWith('\uFEFFDate,Description,')).toBe(true);
    expect(csvText).toContain('"NWEFT000000101"');
    expect(csvText.split('\r\n')).toHaveLength(5);

    const iif = bankExport({ kind: 'iif', today: '2026-12-16' }, () => current);
    expect(iif.name).toBe('quorvial_quickbooks_2026-12-16.iif');
    expect(iif.mediaType).toBe('text/plain;charset=utf-8');
    const rows = new TextDecoder().decode(iif.bytes).split('\r\n');
    expect(rows.filter((r) => r.startsWith('TRNS\t'))).toHaveLength(3);
    expect(rows.find((r) => r.includes('NWEFT000000101'))).toBeDefined();
  });
});
