// The trends command on the real core, over the sample data.
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { analysedDemo } from '../engine/testing/demoEngine';

beforeAll(async () => {
  await loadCore();
});

describe('the trends command', () => {
  it('answers the sample data months and a snapshot filed under the latest payment month', async () => {
    const today = '2026-12-16';
    const { engine, analysis } = await analysedDemo(today);
    expect(analysis).not.toBeNull();
    const saved = {
      month: '2020-01',
      savedAt: '2020-02-01T00:00:00.000Z',
      claims: 1,
      deniedLines: 0,
      totalLines: 2,
      depositsCents: 100,
      plbCents: 0,
      recoverableCents: 0,
      recoveredCents: 0,
      avgDaysToPay: null,
    };
    const reply = await engine.call('trends', {
      analysisId: analysis!.analysisId,
      states: {},
      snapshots: [saved],
      today,
    });
    const months = reply.rows.map((row) => row.month);
    expect(months).toEqual([...months].sort());
    expect(reply.rows[0]).toMatchObject({ month: '2020-01', source: 'snapshot', deposits: 100 });
    const live = reply.rows.filter((row) => row.source === 'live');
    expect(live.reduce((sum, row) => sum + row.claims, 0)).toBe(analysis!.summary.claims);
    expect(reply.snapshot).toMatchObject({
      savedAt: '',
      claims: analysis!.summary.claims,
      totalLines: analysis!.summary.serviceLines,
      depositsCents: analysis!.summary.deposits,
      recoverableCents: analysis!.summary.recoverable,
    });
    expect(live.map((row) => row.month)).toContain(reply.snapshot!.month);
    expect(reply.saved).toEqual([{ ...reply.rows[0], savedAt: saved.savedAt }]);

    // Saved, the offered snapshot is listed although its month's live row takes its place.
    const offered = { ...reply.snapshot!, savedAt: '2026-12-16T10:00:00.000Z' };
    const after = await engine.call('trends', {
      analysisId: analysis!.analysisId,
      states: {},
      snapshots: [saved, offered],
      today,
    });
    expect(after.rows).toEqual(reply.rows);
    expect(after.saved.map((row) => [row.month, row.source, row.claims, row.savedAt])).toEqual([
      ['2020-01', 'snapshot', 1, saved.savedAt],
      [offered.month, 'snapshot', offered.claims, offered.savedAt],
    ]);
    engine.terminate();
  });
});
