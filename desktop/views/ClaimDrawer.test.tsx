// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { type ClaimDetail, EngineProvider } from '../engine';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import { ClaimDrawer } from './ClaimDrawer';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

function detail(over: Partial<ClaimDetail> = {}): ClaimDetail {
  return {
    claimId: 'c1',
    paymentId: 'p1',
    fileHandle: 7,
    fileName: 'northwind.835',
    pcn: 'PCN-1',
    patient: 'Name-1',
    memberId: 'MEM-1',
    payer: 'Northwind Health',
    icn: 'ICN-1',
    status: '1',
    renderingNpi: 'PROV-2',
    statementFrom: '2026-11-02',
    charge: 20000,
    paid: 12000,
    patientResponsibility: 2000,
    balanced: false,
    balanceDiff: -250,
    adjustments: [{ group: 'CO', carc: '45', amount: 3000, segmentIndex: 122 }],
    serviceLines: [
      {
        id: 'c1:l1',
        procedure: '99214',
        modifiers: ['25'],
        originalProcedure: '99215',
        serviceDate: '',
        units: '1',
        charge: 20000,
        allowed: null,
        paid: 12000,
        balanced: true,
        balanceDiff: 0,
        adjustments: [{ group: 'CO', carc: 'ZZ9', amount: 500, segmentIndex: 125 }],
        remarks: ['N290', 'Q999'],
        analysis: { cls: 'downcode', reason: 'Paid as a lower level than billed.', submittedProcedure: '' },
      },
    ],
    remarks: [],
    segmentStart: 120,
    segmentEnd: 131,
    segments: Array.from({ length: 12 }, (_, i) => ({
      index: 120 + i,
      text:
        i === 0
          ? 'CLP*PCN-1*1*200*120**12*ICN-1~'
          : i === 1
            ? 'NM1*QC*1*<img src=x onerror=alert(1)>~'
            : `CAS*CO*45*30~`,
    })),
    masked: true,
    ...over,
  };
}

function setup(answer: () => ClaimDetail | null) {
  const engine = createFakeEngine({ claimDetail: answer });
  const closes: number[] = [];
  const onClose = () => closes.push(1);
  const view = render(
    <EngineProvider engine={engine}>
      <ClaimDrawer claimId="c1" analysisId={1} redactorVersion={0} onClose={onClose} />
    </EngineProvider>,
  );
  const again = (generation: number) =>
    view.rerender(
      <EngineProvider engine={engine}>
        <ClaimDrawer claimId="c1" analysisId={1} redactorVersion={generation} onClose={onClose} />
      </EngineProvider>,
    );
  return { closes, again };
}

// Rendering in a test document is slow on a busy machine; these are not timings.
describe('ClaimDrawer', { timeout: 30_000 }, () => {
  it('shows the claim: title, amounts, adjustments with titles, remarks, and the numbered raw segments as text', async () => {
    setup(() => detail());
    const dialog = await screen.findByRole('dialog', { name: 'Claim PCN-1' });
    const text = dialog.textContent ?? '';
    expect(text).toContain('Name-1 · Member MEM-1 · Northwind Health · ICN ICN-1 · CLP02 1 · Rendering NPI PROV-2');
    expect(text).toContain('Billed (CLP03)');
    expect(text).toContain('-2.50');
    expect(text).toContain('99214-25');
    expect(text).toContain('billed as 99215');
    expect(text).toContain('DOS 2026-11-02 · units 1');
    expect(text).toContain('Unknown code · CO');
    expect(screen.getByText('Q999').closest('li')?.textContent).toBe('Q999 — Remark code');
    expect(text).toContain('Paid as a lower level than billed.');
    expect(text).toContain('redacted');
    expect(text).toContain('northwind.835 · segments 121–132');
    const numbers = [...dialog.querySelectorAll('[data-slot="raw-segments"] [aria-hidden]')].map((n) => n.textContent);
    expect([numbers[0], numbers.at(-1)]).toEqual(['121', '132']);
    expect(dialog.querySelector('img')).toBeNull();
    expect(text).toContain('<img src=x onerror=alert(1)>');
  });

  it.each([
    ['the Close button', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['Escape', () => fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' })],
  ])('closes by %s', async (_name, close) => {
    const { closes } = setup(() => detail());
    await screen.findByRole('dialog');
    close();
    expect(closes).toHaveLength(1);
  });

  it('stays closed without closing the id while the claim is not found, and gives up an id reused by another file', async () => {
    let answer: ClaimDetail | null = null;
    const { closes, again } = setup(() => answer);
    await act(async () => {});
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(closes).toHaveLength(0);

    answer = detail();
    again(1);
    expect(await screen.findByRole('dialog')).toBeTruthy();
    answer = detail({ fileHandle: 9, pcn: 'PCN-4' });
    again(2);
    await act(async () => {});
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(closes).toHaveLength(1);
  });
});
