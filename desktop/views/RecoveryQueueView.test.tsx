// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { useState } from 'react';

import { loadCore } from '../core';
import { EngineProvider } from '../engine';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import type { ItemStates, StatesUpdate } from './queue/decisions';
import { queueColumns, RecoveryQueueView } from './RecoveryQueueView';
import { fitColumns } from './tableLayout';
import { analysisHead, queuePageOf, queueRow } from './testing/queueFixture';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const rows = [
  queueRow('1'),
  queueRow('2', {
    type: 'plb',
    identifier: 'ICN-1',
    codes: ['PLB-WO'],
    reason: 'PLB WO offset (ref ICN-1)',
    claimId: undefined,
  }),
  queueRow('3', { codes: ['CO-45'], reason: 'Contractual zero pay', expired: true, recoverable: 0, daysLeft: -3 }),
];

/** The queue as the workbench holds it: the decisions outside the view, kept across remounts. */
function setup(initial: ItemStates = {}) {
  const engine = createFakeEngine({ queuePage: queuePageOf(rows) });
  const store = { items: initial };
  function Harness({ shown = true }: { shown?: boolean }) {
    const [items, setItemsState] = useState(store.items);
    const setItems = (update: StatesUpdate) =>
      setItemsState((current) => {
        store.items = update(current);
        return store.items;
      });
    return (
      <EngineProvider engine={engine}>
        {shown && <RecoveryQueueView analysis={analysisHead()} items={items} setItems={setItems} />}
      </EngineProvider>
    );
  }
  const view = render(<Harness />);
  return { engine, store, view, Harness };
}

const listed = () => screen.queryAllByRole('row').filter((row) => row.dataset.slot === 'queue-row');
const openRow = (position: number) => fireEvent.click(listed()[position] as HTMLElement);

// Rendering in a test document is slow on a busy machine; these are not timings.
describe('RecoveryQueueView', { timeout: 30_000 }, () => {
  it('lists open items; "Written off" drops one at once and "All statuses" shows it again', async () => {
    const { store } = setup();
    expect(await screen.findAllByText(/^PCN-/)).toHaveLength(2);
    expect(listed()).toHaveLength(3);
    const status = within(listed()[0] as HTMLElement).getByLabelText('Work status');
    fireEvent.change(status, { target: { value: 'written_off' } });
    expect(store.items['key-1']?.status).toBe('written_off');
    await act(async () => {});
    expect(listed()).toHaveLength(2);
    fireEvent.change(screen.getByLabelText('Status'), { target: { value: 'all' } });
    await act(async () => {});
    expect(listed()).toHaveLength(3);
  });

  it('searches the masked identifier, codes and reason, case-insensitively', async () => {
    setup();
    await screen.findAllByText(/^PCN-/);
    fireEvent.change(screen.getByPlaceholderText('Search PCN, CPT, code…'), { target: { value: 'icn-1' } });
    await act(async () => {});
    expect(listed().map((row) => row.dataset.itemId)).toEqual(['2']);
    fireEvent.change(screen.getByPlaceholderText('Search PCN, CPT, code…'), { target: { value: 'co-45' } });
    await act(async () => {});
    expect(listed().map((row) => row.dataset.itemId)).toEqual(['3']);
    expect(screen.getByText('Needs 277CA proof')).toBeTruthy();
  });

  it('a confirmed variance committed on blur confirms an undecided item, and keeps a decided one', async () => {
    const { store } = setup({ 'key-3': { status: 'appealed', updatedAt: 'x' } });
    await screen.findAllByText(/^PCN-/);
    openRow(0);
    const box = screen.getByLabelText('Confirmed variance ($)');
    fireEvent.change(box, { target: { value: '1,250.50' } });
    expect(store.items['key-1']).toBeUndefined();
    fireEvent.blur(box);
    expect(store.items['key-1']).toMatchObject({ status: 'confirmed', confirmedCents: 125050 });

    openRow(2);
    const recovered = screen.getByLabelText('Actual recovered ($)');
    fireEvent.change(recovered, { target: { value: '300' } });
    fireEvent.blur(recovered);
    expect(store.items['key-3']).toMatchObject({ status: 'appealed', recoveredCents: 30000 });
    expect(screen.getAllByText('Next step:')).toHaveLength(1);
  });

  it('tabbing through empty boxes writes nothing; a note is stored at once and comes back after the tab is left', async () => {
    const { store, view, Harness } = setup();
    await screen.findAllByText(/^PCN-/);
    openRow(0);
    fireEvent.blur(screen.getByLabelText('Confirmed variance ($)'));
    fireEvent.blur(screen.getByLabelText('Actual recovered ($)'));
    expect(store.items).toEqual({});
    fireEvent.change(screen.getByPlaceholderText('Notes (kept in this tab, or in your encrypted vault)'), {
      target: { value: 'Called payer' },
    });
    expect(store.items['key-1']).toMatchObject({ status: 'todo', note: 'Called payer' });
    expect(store.items['key-1']?.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    view.rerender(<Harness shown={false} />);
    view.rerender(<Harness />);
    await screen.findAllByText(/^PCN-/);
    openRow(0);
    expect(screen.getByDisplayValue('Called payer')).toBeTruthy();
  });
});

describe('queue columns in a 1280-pixel window', () => {
  // The queue's box in a 1280-pixel window: the page's padding and the card's border taken off.
  const box = 1246;
  it.each([19, 1_500, 99_999])('%i items: the table fits the box and the payer keeps its room', (total) => {
    const specs = queueColumns(total);
    const widths = fitColumns(specs, box);
    expect(widths.reduce((a, b) => a + b, 0)).toBe(box);
    expect(widths[specs.findIndex((c) => c.name === 'Payer')]).toBeGreaterThanOrEqual(172);
  });
});
