// @vitest-environment jsdom
// The payments and bank view over the real engine (on the test's thread):
// the sample remittances, analysed as the workbench asks for it, and a bank
// statement made for them.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { platform } from '../bridge/bridge';
import { loadCore } from '../core';
import type { BankDeposit, PromptPayCandidate } from '../core';
import { EngineProvider } from '../engine/react';
import { analysedDemo } from '../engine/testing/demoEngine';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import type { PaymentRow, PaymentsPageArgs } from '../engine/protocol';
import { PaymentsView } from './PaymentsView';

const statement = readFileSync(resolve(process.cwd(), '../tests/bank/fixtures/demo-statement.bai'), 'utf8');

// The workbench's side: the active workspace's deposit list.
function Harness({
  analysisId = 1,
  masked = false,
  candidates = [],
}: {
  analysisId?: number;
  masked?: boolean;
  candidates?: PromptPayCandidate[];
}) {
  const [deposits, setDeposits] = useState<BankDeposit[]>([]);
  return (
    <PaymentsView
      analysisId={analysisId}
      masked={masked}
      redactorVersion={masked ? 1 : 0}
      deposits={deposits}
      setDeposits={setDeposits}
      workspaceId="default"
      workspaceName="Default Workspace"
      addDeposits={(_target, read) => {
        setDeposits((current) => [...current, ...read]);
        return true;
      }}
      promptPayCandidates={candidates}
      today={() => '2026-12-16'}
    />
  );
}

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

function pick(files: File[]) {
  const input = document.querySelector<HTMLInputElement>('[data-slot="statement-picker"]')!;
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  fireEvent.change(input);
}

function card(payer: RegExp): HTMLElement {
  const cards = Array.from(document.querySelectorAll<HTMLElement>('[data-slot="payment-card"]'));
  const found = cards.filter((c) => payer.test(c.querySelector('.font-semibold')?.textContent ?? ''));
  expect(found).toHaveLength(1);
  return found[0]!;
}

// The sample data is read and analysed per test; a busy machine needs more than the default.
vi.setConfig({ testTimeout: 30_000 });

beforeAll(async () => {
  await loadCore();
  // jsdom's files cannot read themselves as text; browsers' can.
  if (!('text' in Blob.prototype))
    Object.defineProperty(Blob.prototype, 'text', {
      value(this: Blob) {
        return new Promise<string>((done, fail) => {
          const reader = new FileReader();
          reader.onload = () => done(reader.result as string);
          reader.onerror = () => fail(reader.error);
          reader.readAsText(this);
        });
      },
    });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('PaymentsView', () => {
  it('shows no bank badges until a statement is imported, then each payment’s tie-out', async () => {
    const { engine, analysisId } = await analysedDemo();
    await engine.call('setMasking', { enabled: false });
    render(
      <EngineProvider engine={engine}>
        <Harness analysisId={analysisId} />
      </EngineProvider>,
    );
    await settle();
    expect(document.querySelectorAll('[data-slot="payment-card"]')).toHaveLength(3);
    expect(document.querySelector('[data-slot="bank-badge"]')).toBeNull();
    expect(document.querySelector('[data-slot="counters"]')).toBeNull();
    expect(screen.queryByText(/Clear bank/)).toBeNull();

    pick([new File([statement], 'demo.bai'), new File(['Date,Amount\n'], 'empty.csv')]);
    expect((await screen.findByRole('status')).textContent).toBe(
      'Loaded 4 bank deposit(s) locally (0 bytes uploaded).',
    );
    await settle();
    expect(within(card(/NORTHWIND/)).getByText('Bank matched (TRN02 exact) ✓')).toBeTruthy();
    expect(within(card(/MEDICARE/)).getByText('Bank matched (TRN02 exact) ✓')).toBeTruthy();
    expect(within(card(/BLUEHARBOR/)).getByText('Bank diff -2.32')).toBeTruthy();
    const counters = document.querySelector('[data-slot="counters"]')!;
    expect(Array.from(counters.children).map((c) => c.textContent)).toEqual([
      'Exact / matched: 2',
      'Amount mismatch: 1',
      'Bank deposits without ERA: 1',
    ]);
    const unmatched = document.querySelector<HTMLElement>('[data-slot="unmatched-deposits"]')!;
    expect(within(unmatched).getByText('Bank deposits with no matching 835 ERA (1)')).toBeTruthy();
    expect(within(unmatched).getByText('MISC DEPOSIT')).toBeTruthy();

    // A pick with no credit leaves the list as it is; a later one appends.
    pick([new File(['Date,Amount\n2026-12-01,-5\n'], 'debits.csv')]);
    await screen.findByText('No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.');
    pick([new File([statement], 'demo.bai')]);
    await screen.findByText('Clear bank (8)');
    await settle();
    expect(screen.getByText('Duplicate bank rows: 4')).toBeTruthy();
    fireEvent.click(screen.getByText('Clear bank (8)'));
    await settle();
    expect(document.querySelector('[data-slot="bank-badge"]')).toBeNull();
  });

  it('copies the journal entry, marks it only when the clipboard took it, for two seconds', async () => {
    const { engine, analysisId } = await analysedDemo();
    await engine.call('setMasking', { enabled: true });
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(
      <EngineProvider engine={engine}>
        <Harness analysisId={analysisId} masked />
      </EngineProvider>,
    );
    await settle();
    const northwind = card(/NORTHWIND/);
    const journal = within(northwind).getByText(/^Journal Entry — /).textContent!;
    expect(journal).not.toContain('NWEFT000000101');
    expect(journal.split('\n')).toHaveLength(5);

    vi.useFakeTimers();
    const button = within(northwind).getByRole('button', { name: 'Copy journal entry' });
    await act(async () => fireEvent.click(button));
    expect(writeText).toHaveBeenCalledWith(journal);
    expect(button.textContent).toBe('Copied ✓');
    await act(async () => vi.advanceTimersByTime(1000));
    await act(async () => fireEvent.click(button));
    await act(async () => vi.advanceTimersByTime(1000));
    // Two seconds after the first click: that click's timer takes the mark.
    expect(button.textContent).toBe('Copy journal entry');

    writeText.mockImplementationOnce(() => Promise.reject(new Error('denied')));
    await act(async () => fireEvent.click(button));
    expect(button.textContent).toBe('Copy journal entry');
    expect(within(northwind).getByRole('alert').textContent).toBe('Could not copy to the clipboard.');
  });

  it('saves both exports with the day in their names, unmasked, and lists prompt-pay candidates', async () => {
    const { engine, analysisId } = await analysedDemo();
    await engine.call('setMasking', { enabled: true });
    const saved: { name: string; bytes: Uint8Array; mime: string }[] = [];
    platform.saveFile = (name, bytes, mime) => {
      saved.push({ name, bytes, mime });
      return Promise.resolve();
    };
    const candidates: PromptPayCandidate[] = Array.from({ length: 25 }, (_, i) => ({
      claimId: `c${i}`,
      paymentId: 'r1:t0',
      payer: 'NORTHWIND',
      pcn: `PCN${i}`,
      receivedDate: '2026-09-01',
      paymentDate: '2026-11-28',
      daysElapsed: 88,
      paid: 1000,
    }));
    render(
      <EngineProvider engine={engine}>
        <Harness analysisId={analysisId} masked candidates={candidates} />
      </EngineProvider>,
    );
    await settle();
    fireEvent.click(screen.getByText('Export QBO CSV'));
    fireEvent.click(screen.getByText('Export QuickBooks .iif'));
    await settle();
    delete platform.saveFile;
    expect(saved.map((s) => [s.name, s.mime])).toEqual([
      ['quorvial_qbo_deposits_2026-12-16.csv', 'text/csv;charset=utf-8'],
      ['quorvial_quickbooks_2026-12-16.iif', 'text/plain;charset=utf-8'],
    ]);
    const csv = new TextDecoder('utf-8', { ignoreBOM: true }).decode(saved[0]!.bytes);
    expect(csv.startsWith('\uFEFFDate,Description,Payer,')).toBe(true);
    expect(csv).toContain('"NWEFT000000101"');
    const iif = new TextDecoder().decode(saved[1]!.bytes).split('\r\n');
    expect(iif.filter((l) => l.startsWith('TRNS\tDEPOSIT\t'))).toHaveLength(3);

    const promptPay = document.querySelector<HTMLElement>('[data-slot="prompt-pay"]')!;
    expect(within(promptPay).getByText('Prompt-pay late interest check (25)')).toBeTruthy();
    expect(promptPay.querySelectorAll('tbody tr')).toHaveLength(20);
    expect(promptPay.textContent).not.toContain('PCN0');

    // A file the host refuses shows its reason.
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    platform.saveFile = () => Promise.reject(new Error('The export is empty.'));
    fireEvent.click(screen.getByText('Export QBO CSV'));
    await settle();
    delete platform.saveFile;
    expect(screen.getByText('The file could not be saved: The export is empty.')).toBeTruthy();
    log.mockRestore();
  });
});

// A card as the engine answers it, for the fake engine below.
function fakeRow(i: number, match: PaymentRow['match']): PaymentRow {
  return {
    position: i + 1,
    match,
    id: `r${i}:t0`,
    fileName: `era-${i}.835`,
    controlNumber: '0001',
    version: '005010X221A1',
    method: 'ACH',
    creditDebit: 'C',
    amount: 10000 + i,
    netAmount: 10000 + i,
    paymentDate: '2026-11-28',
    payerName: `PAYER ${i}`,
    trace: `TRACE${i}`,
    payeeName: 'CLINIC',
    payeeId: '1234567893',
    payeeTin: '',
    claims: 1,
    totals: { sumClaimPaid: 10000 + i, sumPlb: 0, expectedPayment: 10000 + i, diff: 0, balanced: true },
    plbs: [],
    issues: [],
    journal: null,
  };
}

describe('PaymentsView over a long list', () => {
  it('draws only the cards on screen and asks the engine for them in blocks as they scroll in', async () => {
    const total = 2000;
    const engine = createFakeEngine({
      tieOut: ({ analysisId }) => ({
        analysisId,
        tieOutId: 7,
        unmatchedDeposits: [],
        matchedCount: 0,
        lowConfidenceCount: 0,
        ambiguousCount: 0,
        missingDepositCount: total,
        mismatchCount: 0,
        duplicateDepositsCount: 0,
      }),
      paymentsPage: ({ analysisId, tieOutId, offset, limit }) => ({
        analysisId,
        tieOutId,
        total,
        offset,
        fileNotes: [],
        rows: Array.from({ length: Math.max(0, Math.min(limit, total - offset)) }, (_, k) =>
          fakeRow(
            offset + k,
            tieOutId === null
              ? null
              : {
                  paymentId: `r${offset + k}:t0`,
                  deposit: null,
                  status: 'missing_deposit',
                  confidence: 'none',
                  diffCents: -(10000 + offset + k),
                },
          ),
        ),
      }),
      loadStatement: () => ({
        deposits: [
          { id: 'bcsv:0', source: 'CSV', fileName: 'b.csv', date: '', amount: 5, trace: '', description: 'X' },
        ],
        notes: [],
      }),
    });
    render(
      <EngineProvider engine={engine}>
        <Harness />
      </EngineProvider>,
    );
    await settle();
    const pages = () => engine.calls.filter((c) => c.command === 'paymentsPage').map((c) => c.args as PaymentsPageArgs);
    expect(pages()).toEqual([{ analysisId: 1, tieOutId: null, offset: 0, limit: 20 }]);
    const drawn = () =>
      Array.from(document.querySelectorAll('[data-slot="payment-card"]')).map((c) => c.getAttribute('data-payment'));
    expect(drawn().length).toBeGreaterThan(3);
    expect(drawn().length).toBeLessThan(20);
    expect(drawn()[0]).toBe('r0:t0');

    // Far down the list: the block around it is asked, and its cards drawn.
    const box = document.querySelector<HTMLElement>('[data-slot="payments-scroll"]')!;
    box.scrollTop = 1000 * 206;
    fireEvent.scroll(box);
    await settle();
    expect(pages().at(-1)).toMatchObject({ tieOutId: null, offset: 980 });
    expect(drawn()).toContain('r1000:t0');
    expect(drawn()).not.toContain('r0:t0');

    // A statement: the same block again, under the tie-out, with its badges.
    pick([new File(['x'], 'b.csv')]);
    await settle();
    await settle();
    expect(pages().at(-1)).toMatchObject({ tieOutId: 7, offset: 980 });
    expect(within(card(/^PAYER 1000$/)).getByText('No bank deposit found')).toBeTruthy();
  });
});
