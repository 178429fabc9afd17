// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core/load';
import type { FeeRate, MpfsSettings } from '../core/types';
import type { AnalysisHead } from '../engine/protocol';
import { appendFeeRates } from '../core/engine';
import { rateFromForm, settingValue, withSetting, type RateForm } from './feeSchedules';
import { FeeSchedulesView } from './FeeSchedulesView';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const mpfs: MpfsSettings = {
  enabled: false,
  qpp: false,
  localityLabel: 'National (1.000)',
  workGpci: 1,
  peGpci: 1,
  mpGpci: 1,
  nonFacility: true,
};

describe('the add form', () => {
  const form = (over: Partial<RateForm>): RateForm => ({
    payer: '',
    procedure: '',
    modifier: '',
    allowed: '',
    ...over,
  });
  it('stores payer "*", the trimmed upper-case codes and the amount in cents', () => {
    expect(rateFromForm(form({ procedure: ' 99214 ', modifier: '25', allowed: '$85.00' }), 1700000000000)).toEqual({
      id: 'fs-1700000000000',
      payerPattern: '*',
      procedure: '99214',
      modifier: '25',
      allowedCents: 8500,
    });
    expect(rateFromForm(form({ payer: ' Aetna ', procedure: 'j1100', allowed: '12' }), 5)).toEqual({
      id: 'fs-5',
      payerPattern: 'Aetna',
      procedure: 'J1100',
      allowedCents: 1200,
    });
  });
  it.each(['0', '-5', '', 'abc'])('adds nothing for the amount %j', (allowed) => {
    expect(rateFromForm(form({ procedure: '99213', allowed }), 1)).toBeNull();
  });
  it('adds nothing without a procedure', () => {
    expect(rateFromForm(form({ procedure: '  ', allowed: '10' }), 1)).toBeNull();
  });
});

describe('imported rows', () => {
  it('keep one id each, so removing one copy of a twice-imported row leaves the other', () => {
    const rows: FeeRate[] = [{ id: 'fs-0-99213', payerPattern: '*', procedure: '99213', allowedCents: 7000 }];
    const twice = appendFeeRates(appendFeeRates([], rows), rows);
    expect(twice.map((r) => r.id)).toEqual(['fs-0-99213', 'fs-0-99213-2']);
    expect(twice.filter((r) => r.id !== 'fs-0-99213')).toHaveLength(1);
  });
});

describe('the setting select', () => {
  it.each([
    [true, false, 'nf-std'],
    [true, true, 'nf-qpp'],
    [false, false, 'fac-std'],
    [false, true, 'fac-qpp'],
  ] as const)('nonFacility %s, qpp %s is %s and back', (nonFacility, qpp, value) => {
    expect(settingValue({ nonFacility, qpp })).toBe(value);
    expect(withSetting(mpfs, value)).toEqual({ ...mpfs, nonFacility, qpp });
  });
});

function head(over: Partial<AnalysisHead> = {}): AnalysisHead {
  return {
    baselines: [],
    matchSummary: {
      exact: 0,
      lowConfidence: 0,
      multipleCandidates: 0,
      unmatchedRemits: 0,
      duplicateRemitPayments: 0,
      mpfsSkippedNon2026: 0,
    },
    ...over,
  } as AnalysisHead;
}

function Harness({ initial = [] as FeeRate[], analysis = head() }) {
  const [rows, setRows] = useState<FeeRate[]>(initial);
  const [settings, setSettings] = useState<MpfsSettings>(mpfs);
  return (
    <>
      <FeeSchedulesView
        analysis={analysis}
        feeSchedule={rows}
        setFeeSchedule={setRows}
        mpfs={settings}
        setMpfs={setSettings}
      />
      <pre data-testid="state">{JSON.stringify({ rows, settings })}</pre>
    </>
  );
}

const state = () =>
  JSON.parse(screen.getByTestId('state').textContent ?? '{}') as { rows: FeeRate[]; settings: MpfsSettings };

describe('FeeSchedulesView', () => {
  it('adds a row with Enter, keeps the payer text and clears the rest', () => {
    render(<Harness />);
    fireEvent.change(screen.getByPlaceholderText('Payer (or *)'), { target: { value: '' } });
    fireEvent.change(screen.getByPlaceholderText('CPT (e.g. 99214)'), { target: { value: ' 99214 ' } });
    fireEvent.change(screen.getByPlaceholderText('Mod'), { target: { value: '25' } });
    fireEvent.change(screen.getByPlaceholderText('Allowed $'), { target: { value: '$85.00' } });
    fireEvent.submit(screen.getByPlaceholderText('Allowed $'));
    expect(state().rows).toMatchObject([{ payerPattern: '*', procedure: '99214', modifier: '25', allowedCents: 8500 }]);
    expect(screen.getByText('Contract fee schedule (1)')).toBeTruthy();
    expect((screen.getByPlaceholderText('CPT (e.g. 99214)') as HTMLInputElement).value).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Remove rate' }));
    expect(state().rows).toEqual([]);
  });

  it('changes the sample prices with the setting and keeps the other settings', () => {
    render(<Harness />);
    const prices = screen.getByTestId('sample-prices');
    expect(within(prices).getByText('$91.18')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Setting & CF (CY 2026)'), { target: { value: 'fac-qpp' } });
    expect(state().settings).toEqual({ ...mpfs, nonFacility: false, qpp: true });
    expect(within(prices).queryByText('$91.18')).toBeNull();
  });

  it('shows the single row without baselines and the skipped-year warning', () => {
    const analysis = head();
    analysis.matchSummary.mpfsSkippedNon2026 = 12;
    render(<Harness analysis={analysis} />);
    expect(
      screen.getByText('Not enough history yet — baselines need 5+ paid lines for the same payer and code.'),
    ).toBeTruthy();
    expect(screen.getByRole('status').textContent).toMatch(
      /^12 Medicare service line\(s\) had a date of service outside CY 2026/,
    );
  });

  it('imports a fee CSV twice and refuses one without the columns', async () => {
    render(<Harness />);
    const input = screen.getByTestId('fee-csv-input');
    const csv = new File(['Payer,CPT,Allowed\nAetna,99213,70.00\n'], 'fees.csv', { type: 'text/csv' });
    fireEvent.change(input, { target: { files: [csv] } });
    expect(await screen.findByText('Imported 1 contracted rates locally (0 bytes uploaded).')).toBeTruthy();
    fireEvent.change(input, { target: { files: [csv] } });
    await screen.findByText('Contract fee schedule (2)');
    expect(new Set(state().rows.map((r) => r.id)).size).toBe(2);
    fireEvent.change(input, { target: { files: [new File(['a,b\n1,2\n'], 'x.csv')] } });
    expect(await screen.findByText('Could not find CPT and Allowed/Rate columns in that CSV.')).toBeTruthy();
    expect(state().rows).toHaveLength(2);
    // A decimal comma is named by its row, never read a hundred times too large.
    const comma = new File(['CPT,Allowed\n99213,"95,00"\n99214,"1,250"\n'], 'eu.csv');
    fireEvent.change(input, { target: { files: [comma] } });
    expect(
      await screen.findByText('Row 2: amount "95,00" is written with a decimal comma and was not read; row skipped.'),
    ).toBeTruthy();
    expect(state().rows.map((r) => r.allowedCents)).toEqual([7000, 7000, 125000]);
  });
});
