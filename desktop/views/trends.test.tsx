// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core/load';
import type { MonthlySnapshot, TrendRow } from '../core/types';
import { EngineProvider } from '../engine/react';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import { savedNoteText, trendBars } from './trends';
import { TrendsView } from './TrendsView';
import { useState } from 'react';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

function row(month: string, over: Partial<TrendRow> = {}): TrendRow {
  return {
    month,
    deposits: 0,
    plb: 0,
    claims: 0,
    denialRate: 0,
    avgDaysToPay: null,
    recoverable: 0,
    confirmed: 0,
    recovered: 0,
    source: 'live',
    ...over,
  };
}

describe('trendBars', () => {
  it('scales to the largest value, gives any amount a sliver and nothing to a month without one', () => {
    expect(
      trendBars([
        row('2026-09', { deposits: 20000, recoverable: 5000 }),
        row('2026-10', { deposits: 1, recoverable: 1 }),
        row('2026-11', { deposits: -300 }),
        row('2026-12'),
      ]),
    ).toEqual([
      { deposits: 100, recoverable: 25 },
      { deposits: 2, recoverable: 1 },
      { deposits: 0, recoverable: 0 },
      { deposits: 0, recoverable: 0 },
    ]);
  });
});

describe('TrendsView', () => {
  const snapshot: MonthlySnapshot = {
    month: '2026-11',
    savedAt: '',
    claims: 3,
    deniedLines: 1,
    totalLines: 4,
    depositsCents: 15000,
    plbCents: 0,
    recoverableCents: 900,
    recoveredCents: 0,
    avgDaysToPay: 12,
  };

  it('shows the rows and saves the snapshot the engine offers, stamped now', async () => {
    const engine = createFakeEngine({
      trends: () => ({
        rows: [
          row('2025-11', { source: 'snapshot', deposits: 90000 }),
          row('2026-11', { deposits: 15000, denialRate: 25, avgDaysToPay: 12 }),
        ],
        snapshot,
        saved: [],
      }),
    });
    const saved: MonthlySnapshot[] = [];
    render(
      <EngineProvider engine={engine}>
        <TrendsView analysisId={1} items={{}} snapshots={[]} onSaveSnapshot={(s) => saved.push(s)} />
      </EngineProvider>,
    );
    expect(await screen.findByText('25.0%')).toBeTruthy();
    expect(screen.getByText('12d')).toBeTruthy();
    expect(screen.getByText('—')).toBeTruthy();
    expect(screen.getAllByTestId('trend-bar')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Save monthly snapshot to workspace' }));
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({ ...snapshot, savedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT/) });
  });

  it('shows a saved snapshot at once, under the live month it was filed under', async () => {
    const live = row('2026-11', { deposits: 15000, claims: 3 });
    const engine = createFakeEngine({
      trends: ({ snapshots }) => ({
        rows: [live],
        snapshot,
        saved: snapshots.map((s) => ({
          ...row(s.month, { claims: s.claims, deposits: s.depositsCents, recoverable: s.recoverableCents }),
          source: 'snapshot' as const,
          savedAt: s.savedAt,
        })),
      }),
    });
    function Workspace() {
      const [snapshots, setSnapshots] = useState<MonthlySnapshot[]>([]);
      return <TrendsView analysisId={1} items={{}} snapshots={snapshots} onSaveSnapshot={(s) => setSnapshots([s])} />;
    }
    const { container } = render(
      <EngineProvider engine={engine}>
        <Workspace />
      </EngineProvider>,
    );
    await screen.findAllByText('2026-11', { selector: 'span' });
    expect(container.querySelector('[data-source="saved"]')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save monthly snapshot to workspace' }));
    const saved = await screen.findByText(/^Snapshot saved \d{4}-\d\d-\d\d \d\d:\d\d UTC$/);
    const savedRow = saved.closest('tr')!;
    expect(savedRow.dataset.source).toBe('saved');
    expect(savedRow.previousElementSibling?.getAttribute('data-source')).toBe('live');
    expect([...savedRow.querySelectorAll('td')].map((td) => td.textContent)).toEqual([
      saved.textContent,
      '3',
      '0.0%',
      '—',
      '$0.00',
      '$150.00',
      '$9.00',
      '$0.00',
      '$0.00',
    ]);
    expect(savedNoteText('2026-12-16T09:30:12.345Z')).toBe('Snapshot saved 2026-12-16 09:30 UTC');
  });

  it('aligns each heading with its figures and draws no bar for an empty month', async () => {
    const engine = createFakeEngine({
      trends: () => ({ rows: [row('2026-10', { deposits: 5000 }), row('2026-11')], snapshot, saved: [] }),
    });
    const { container } = render(
      <EngineProvider engine={engine}>
        <TrendsView analysisId={1} items={{}} snapshots={[]} onSaveSnapshot={() => {}} />
      </EngineProvider>,
    );
    await screen.findAllByText('2026-11', { selector: 'span' });
    const align = (cell: Element) => (cell.className.match(/\btext-(left|right)\b/g) ?? []).join(' ');
    const heads = [...container.querySelectorAll('thead th')].map(align);
    const cells = [...container.querySelectorAll('tbody tr:first-child td')].map(align);
    expect(heads).toEqual(cells);
    expect(heads[0]).toBe('text-left');
    const fills = screen
      .getAllByTestId('trend-bar')
      .map((bar) => bar.querySelectorAll('[data-slot="trend-fill"]').length);
    expect(fills).toEqual([1, 0]);
  });

  it('cannot save without rows', async () => {
    const engine = createFakeEngine({ trends: () => ({ rows: [], snapshot: null, saved: [] }) });
    render(
      <EngineProvider engine={engine}>
        <TrendsView analysisId={1} items={{}} snapshots={[]} onSaveSnapshot={() => {}} />
      </EngineProvider>,
    );
    await screen.findByText('Longitudinal remittance trends');
    expect(
      (screen.getByRole('button', { name: 'Save monthly snapshot to workspace' }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });
});
