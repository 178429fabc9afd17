// Every record the core's engine writes has exactly the fields the page's
// types declare (testing/fields.ts), so neither side can drift.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { describe, expect, it } from 'vitest';

import type { Fields } from './testing/fields';
import * as f from './testing/fields';
import { createEngine } from './client';
import type { IngestEntry } from './protocol';
import { analyzeEverything } from './testing/requests';

const multi = fileURLToPath(new URL('../../core/engine/tests/fixtures/multi/', import.meta.url));
const statementPath = fileURLToPath(new URL('../../tests/bank/fixtures/demo-statement.bai', import.meta.url));
const today = '2026-12-16';

function expectFields<T>(what: string, record: object | null | undefined, fields: Fields<T>) {
  expect(record, what).toBeTruthy();
  expect(f.fieldDrift(record!, fields), what).toEqual({ extra: [], missing: [] });
}

describe('the records the engine writes', () => {
  it('have exactly the fields of their page types', async () => {
    const engine = createEngine();
    await engine.call('setMasking', { enabled: true });
    const names = ['summit_era.835', 'medicare_era.835', 'lakeside_claims.837', 'summit_277ca.277'];
    const summit = readFileSync(multi + 'summit_era.835');
    const read = await engine.call('ingest', {
      files: [
        ...names.map((name) => ({ name, buffer: new Uint8Array(readFileSync(multi + name)) })),
        // Cut short, so the file has a note of its own.
        { name: 'cut_era.835', buffer: new Uint8Array(summit.subarray(0, Math.floor(summit.length * 0.8))) },
      ],
      counter: 'worker',
    });
    const of = <T extends IngestEntry['type']>(type: T) =>
      read.entries.filter((e): e is Extract<IngestEntry, { type: T }> => e.type === type);
    for (const e of of('835')) {
      expectFields('RemitSummary', e.file, f.remitSummaryFields);
      for (const payee of e.file.payees) expectFields('PayeeRef', payee, f.payeeFields);
    }
    for (const e of of('837')) expectFields('SubmissionSummary', e.file, f.submissionSummaryFields);
    for (const e of of('ack')) expectFields('AckSummary', e.file, f.ackSummaryFields);
    const csv = await engine.call('confirmCsv', {
      name: 'claims.csv',
      rows: [
        ['PCN', 'Patient', 'DOS', 'CPT', 'Charge'],
        ['A1', 'Doe, Jane', '2026-03-02', '99213', '125.00'],
      ],
      mapping: { pcn: 0, patientName: 1, dos: 2, cpt: 3, charge: 4 },
    });
    expectFields('SubmissionSummary (CSV)', csv, f.submissionSummaryFields);

    const { scope, analysis } = await engine.call(
      'analyze',
      analyzeEverything(
        {
          remits: of('835').map((e) => e.file.handle),
          submissions: [...of('837').map((e) => e.file.handle), csv.handle],
          acks: of('ack').map((e) => e.file.handle),
        },
        { today },
      ),
    );
    expectFields('ScopeSummary', scope, f.scopeSummaryFields);
    for (const s of [...scope.remits, ...scope.submissions]) expectFields('ScopedFileCount', s, f.scopedFileFields);
    expectFields('AnalysisHead', analysis, f.analysisHeadFields);
    for (const t of analysis!.itemsByType) expectFields('ItemTypeTotal', t, f.itemTypeTotalFields);
    const analysisId = analysis!.analysisId;

    const stats = await engine.call('itemStats', { analysisId, states: {} });
    expectFields('ItemStats', stats, f.itemStatsFields);
    expectFields('RecoveryTotals', stats.recoveryTotals, f.recoveryTotalsFields);
    expectFields('DeadlineAlert', stats.deadlineAlert, f.deadlineAlertFields);

    const queue = await engine.call('queuePage', {
      analysisId,
      filter: { type: 'all', payer: 'all', status: 'all', search: '' },
      states: {},
      offset: 0,
      limit: 1000,
    });
    expectFields('QueuePage', queue, f.queuePageFields);
    expect(queue.rows.length).toBeGreaterThan(0);
    for (const row of queue.rows) expectFields('QueueRow', row, f.queueRowFields);

    const claims = await engine.call('claimsPage', {
      analysisId,
      filter: { outcome: 'all', search: '' },
      offset: 0,
      limit: 1000,
    });
    expectFields('ClaimPage', claims, f.claimPageFields);
    for (const row of claims.rows) {
      expectFields('ClaimRow', row, f.claimRowFields);
      const detail = await engine.call('claimDetail', { analysisId, claimId: row.claimId });
      expectFields('ClaimDetail', detail, f.claimDetailFields);
      for (const line of detail!.serviceLines) {
        expectFields('ClaimDetailLine', line, f.claimDetailLineFields);
        if (line.analysis) expectFields('LineOutcome', line.analysis, f.lineOutcomeFields);
      }
      for (const s of detail!.segments) expectFields('SegmentLine', s, f.segmentLineFields);
    }
    // The payments list against a statement with a repeated row, one no
    // payment explains and one shared by two payments of the same amount.
    const { deposits } = await engine.call('loadStatement', {
      files: [{ name: 'bank.bai', text: readFileSync(statementPath, 'utf8') }],
    });
    const tie = await engine.call('tieOut', { analysisId, deposits: [...deposits, ...deposits] });
    expectFields('TieOutSummary', tie, f.tieOutSummaryFields);
    for (const d of tie.unmatchedDeposits) expectFields('BankDeposit', d, f.bankDepositFields);
    const payments = await engine.call('paymentsPage', { analysisId, tieOutId: tie.tieOutId, offset: 0, limit: 100 });
    expectFields('PaymentPage', payments, f.paymentPageFields);
    expect(payments.fileNotes.length).toBeGreaterThan(0);
    for (const note of payments.fileNotes) expectFields('FileNote', note, f.fileNoteFields);
    expect(payments.rows.some((p) => p.plbs.length > 0)).toBe(true);
    for (const row of payments.rows) {
      expectFields('PaymentRow', row, f.paymentRowFields);
      for (const plb of row.plbs) expectFields('PlbRow', plb, f.plbRowFields);
      expectFields('DepositMatch', row.match, f.depositMatchFields);
      for (const d of [row.match!.deposit, ...(row.match!.candidates ?? [])])
        if (d) expectFields('BankDeposit', d, f.bankDepositFields);
    }

    expectFields('ExportResult', await engine.call('exportFile', { kind: 'rawX12', today }), f.exportResultFields);
    await engine.call('clear', {});
    engine.terminate();
  }, 60_000);
});
