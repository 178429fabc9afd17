import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore, tryParseCents } from '../../core';
import type { WorkItemState } from '../../core/types';
import {
  amountBoxText,
  commitAmount,
  type ItemStates,
  openCount,
  readAmountBox,
  setNote,
  setStatus,
  statusOf,
} from './decisions';

beforeAll(async () => {
  await loadCore();
});

const now = () => '2026-12-16T10:00:00.000Z';
const parse = (text: string) => tryParseCents(text);
const entry = (state: Partial<WorkItemState>): WorkItemState => ({ status: 'todo', updatedAt: 'earlier', ...state });

function commit(states: ItemStates, field: 'confirmedCents' | 'recoveredCents', text: string): ItemStates | null {
  const update = commitAmount(states, 'k', field, readAmountBox(text, parse), now);
  return update ? update(states) : null;
}

describe('amount boxes, committed when they lose focus', () => {
  it.each([
    [
      'confirmed variance on an item without an entry',
      {},
      'confirmedCents',
      '1,250.50',
      entry({ status: 'confirmed', confirmedCents: 125050 }),
    ],
    [
      'with a dollar sign and blanks around it',
      {},
      'confirmedCents',
      '  $1,250.50 ',
      entry({ status: 'confirmed', confirmedCents: 125050 }),
    ],
    [
      'recovered on an item without an entry',
      {},
      'recoveredCents',
      '300',
      entry({ status: 'recovered', recoveredCents: 30000 }),
    ],
    [
      'recovered on an appealed item keeps appealed',
      { k: entry({ status: 'appealed' }) },
      'recoveredCents',
      '300',
      entry({ status: 'appealed', recoveredCents: 30000 }),
    ],
    [
      'an emptied box clears the amount and keeps the status',
      { k: entry({ status: 'appealed', confirmedCents: 500, note: 'n' }) },
      'confirmedCents',
      '',
      entry({ status: 'appealed', note: 'n' }),
    ],
  ] as const)('%s', (_name, states, field, text, expected) => {
    const result = commit(states as ItemStates, field, text);
    expect(result?.k).toEqual({ ...expected, updatedAt: now() });
  });

  it.each([
    ['unreadable text', { k: entry({ confirmedCents: 100 }) }, 'abc'],
    ['an empty box of an item without an entry', {}, ''],
    ['a blank box of an item without an entry', {}, '   '],
  ] as const)('%s writes nothing', (_name, states, text) => {
    expect(commit(states as ItemStates, 'confirmedCents', text)).toBeNull();
    expect(commit(states as ItemStates, 'recoveredCents', text)).toBeNull();
  });

  it('shows a stored amount with two decimals when the row opens again', () => {
    expect([amountBoxText(125050), amountBoxText(5), amountBoxText(-250), amountBoxText(undefined)]).toEqual([
      '1250.50',
      '0.05',
      '-2.50',
      '',
    ]);
  });
});

describe('status and note writes', () => {
  it('a note on an item without an entry creates one with status todo, kept as typed', () => {
    const states = setNote('k', '  call payer ', now)({});
    expect(states.k).toEqual({ status: 'todo', note: '  call payer ', updatedAt: now() });
    expect(setNote('k', '', now)(states).k?.note).toBe('');
  });

  it('a status change and a note in the same tick are both kept', () => {
    const updates = [setStatus('k', 'appealed', now), setNote('k', 'sent', now)];
    const states = updates.reduce((map, update) => update(map), {} as ItemStates);
    expect(states.k).toEqual({ status: 'appealed', note: 'sent', updatedAt: now() });
  });

  it('a status change keeps the amounts and the note, and leaves other items alone', () => {
    const other = entry({ status: 'rebilled' });
    const states = setStatus('k', 'written_off', now)({ k: entry({ confirmedCents: 10, note: 'x' }), j: other });
    expect(states).toEqual({ k: { status: 'written_off', confirmedCents: 10, note: 'x', updatedAt: now() }, j: other });
  });
});

describe('open items', () => {
  const states: ItemStates = {
    a: entry({ status: 'written_off' }),
    b: entry({ status: 'recovered' }),
    c: entry({ status: 'appealed' }),
    d: entry({ status: 'confirmed' }),
  };

  it('counts every item that is neither written off nor recovered, an item without an entry as todo', () => {
    expect(openCount(['a', 'b', 'c', 'd', 'e'], states)).toBe(3);
    expect(openCount(['e', 'f'], {})).toBe(2);
    expect(statusOf(states, 'e')).toBe('todo');
  });
});
