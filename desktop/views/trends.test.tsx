// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core/load';
import type { MonthlySnapshot, TrendRow } from '../core/types';
import { EngineProvider } from '../engine/react';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import { trendBars } from './trends';
import { TrendsView } from './TrendsView';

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
  it('scales to the largest value and gives every month a sliver', () => {
    expect(
      trendBars([row('2026-10', { deposits: 20000, recoverable: 5000 }), row('2026-11', { deposits: -300 })]),
    ).toEqual([
      { deposits: 100, recoverable: 25 },
      { deposits: 2, recoverable: 1 },
    ]);
    expect(trendBars([row('2026-10')])).toEqual([{ deposits: 2, recoverable: 1 }]);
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

  it('cannot save without rows', async () => {
    const engine = createFakeEngine({ trends: () => ({ rows: [], snapshot: null }) });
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
