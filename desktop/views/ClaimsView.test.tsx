// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { type ClaimRow, type ClaimsPageArgs, EngineProvider } from '../engine';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import { claimRowHeight, ClaimsView } from './ClaimsView';
import { analysisHead } from './testing/queueFixture';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const claim = (n: number): ClaimRow => ({
  position: n + 1,
  claimId: `c${n}`,
  paymentId: 'p1',
  pcn: `PCN-${n + 1}`,
  patient: n === 0 ? 'Name-1' : `SMITH, ANN`,
  payer: 'Northwind Health',
  status: n === 0 ? '22' : n === 1 ? '5' : '1',
  procedures: n === 2 ? [] : ['99213', '85025'],
  charge: 12000,
  paid: 8000,
  patientResponsibility: 1000,
  balanced: n !== 3,
  balanceDiff: n === 3 ? -250 : 0,
  outcomes: n === 0 ? ['reversal'] : ['paid', 'denial'],
});
const all = Array.from({ length: 750 }, (_, n) => claim(n));

function setup() {
  const engine = createFakeEngine({
    claimsPage: (args: ClaimsPageArgs) => {
      const q = args.filter.search.toLowerCase();
      const listed = all.filter((row) => q === '' || `${row.pcn} ${row.patient}`.toLowerCase().includes(q));
      return {
        analysisId: args.analysisId,
        total: listed.length,
        offset: args.offset,
        rows: listed.slice(args.offset, args.offset + args.limit),
      };
    },
  });
  const opened: string[] = [];
  render(
    <EngineProvider engine={engine}>
      <ClaimsView analysis={analysisHead()} onOpenClaim={(id) => opened.push(id)} />
    </EngineProvider>,
  );
  return { engine, opened };
}

const rows = () => document.querySelectorAll('[data-slot="claim-row"]');
const listed = () => document.querySelector('[data-slot="claims-scroll"]')?.getAttribute('data-listed');

// Rendering in a test document is slow on a busy machine; these are not timings.
describe('ClaimsView', { timeout: 30_000 }, () => {
  it('lists 200 rows, then 500 more per "Show more", drawing and asking only those on screen', async () => {
    const { engine } = setup();
    expect(await screen.findByText('Show more (550 remaining)')).toBeTruthy();
    expect(listed()).toBe('200');
    expect(screen.getByText('750 claims')).toBeTruthy();
    // A screenful and a few more are drawn, asked as one block.
    expect(rows().length).toBeGreaterThan(10);
    expect(rows().length).toBeLessThan(50);
    expect(engine.calls.at(-1)?.args).toMatchObject({ offset: 0, limit: 50 });
    fireEvent.click(screen.getByText('Show more (550 remaining)'));
    expect(await screen.findByText('Show more (50 remaining)')).toBeTruthy();
    expect(listed()).toBe('700');
    fireEvent.click(screen.getByText('Show more (50 remaining)'));
    await act(async () => {});
    expect(listed()).toBe('750');
    expect(screen.queryByText(/^Show more/)).toBeNull();

    // Scrolled to the end: the last rows are asked and drawn, nothing past them.
    const box = document.querySelector('[data-slot="claims-scroll"]') as HTMLElement;
    await act(async () => {
      box.scrollTop = 740 * claimRowHeight;
      fireEvent.scroll(box);
    });
    await act(async () => {});
    expect(engine.calls.at(-1)?.args).toMatchObject({ offset: 700, limit: 50 });
    expect(rows()[rows().length - 1]?.textContent).toContain('PCN-750');

    fireEvent.change(screen.getByPlaceholderText('Search PCN, patient, payer, CPT…'), { target: { value: 'name-1' } });
    await act(async () => {});
    expect(rows()).toHaveLength(1);
    // A new search starts at the top and keeps the raised limit.
    expect(engine.calls.at(-1)?.args).toMatchObject({ filter: { search: 'name-1', outcome: 'all' }, offset: 0 });
    expect(listed()).toBe('1');
  });

  it('draws status, lines, tie-out and outcomes as the row says, and opens the clicked claim', async () => {
    const { opened } = setup();
    await screen.findByText('Show more (550 remaining)');
    const [reversal, unknown, noLines, off] = [...rows()] as HTMLElement[];
    expect(reversal?.textContent).toContain('22 · Reversal');
    expect(unknown?.textContent).toContain('5 · ?');
    expect(noLines?.textContent).toContain('—');
    expect(off?.textContent).toContain('off -2.50');
    expect(reversal?.querySelector('[data-tone="neutral"]')?.textContent).toBe('22 · Reversal');
    fireEvent.click(unknown as HTMLElement);
    expect(opened).toEqual(['c1']);
  });
});
