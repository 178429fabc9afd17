// The 835 reader through the real WebAssembly module.
import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';

import { isX12FatalError, loadCore, parse835 } from './index';

beforeAll(async () => {
  await loadCore();
});

const fixture = (name: string) =>
  readFileSync(new URL(`../../core/readers/tests/fixtures/835/${name}`, import.meta.url), 'utf8');

function at<T>(list: T[], index: number): T {
  const item = list[index];
  if (item === undefined) throw new Error(`no item ${index}`);
  return item;
}

describe('parse835', () => {
  it('gives the RemitFile with the ids and size the dispatcher passes', () => {
    const file = parse835(fixture('balanced.835'), 'era.835', { fileId: 'r4', size: 1082 });
    expect(file).toMatchObject({ id: 'r4', name: 'era.835', size: 1082, kind: '835', issues: [] });
    expect(file.payments).toHaveLength(1);
    const payment = at(file.payments, 0);
    expect(payment.id).toBe('r4:t0');
    expect(payment.totals).toEqual({
      sumClaimPaid: 55000,
      sumPlb: 2500,
      expectedPayment: 52500,
      diff: 0,
      balanced: true,
    });
    const claim = at(payment.claims, 0);
    const other = at(payment.claims, 1);
    expect(claim.id).toBe('r4:t0:c0');
    expect(claim.crossoverPayer).toBe('MEDIGAP PLAN');
    expect('crossoverPayer' in other).toBe(false);
    expect(other.insured).toBeNull();
    expect(at(claim.serviceLines, 0).adjustments[1]).toEqual({
      group: 'PR',
      carc: '2',
      amount: 3000,
      quantity: '1',
      segmentIndex: 24,
    });
    expect(file.segments[2]).toEqual(['ST', '835', '0001', '005010X221A1']);
    expect(file.delimiters).toEqual({ element: '*', component: ':', segment: '~', repetition: '^' });
  });

  it('refuses a file without an 835 transaction with an X12FatalError', () => {
    let caught: unknown;
    try {
      parse835(fixture('only-999.835'), 'ack.835', { fileId: 'r5', size: 1 });
    } catch (error) {
      caught = error;
    }
    expect(isX12FatalError(caught)).toBe(true);
    expect((caught as Error).message).toBe(
      'No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?',
    );
  });
});
