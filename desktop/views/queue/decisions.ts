// The user's decisions on work items. Each write replaces the item's entry
// under its key with the previous fields overlaid by the change and a fresh
// `updatedAt`, and is a function of the current map, so that two writes in
// one tick (a status picked while a note is still being stored) both stay.
import type { Cents, WorkItemState, WorkStatus } from '../../core/types';
import { plainDollars } from '../format';

export type ItemStates = Record<string, WorkItemState>;
export type StatesUpdate = (states: ItemStates) => ItemStates;
export type AmountField = 'confirmedCents' | 'recoveredCents';

export const workStatuses: readonly WorkStatus[] = [
  'todo',
  'confirmed',
  'appealed',
  'rebilled',
  'written_off',
  'recovered',
];

export function statusOf(states: ItemStates, key: string): WorkStatus {
  return states[key]?.status ?? 'todo';
}

/** Open means still to be worked: neither written off nor recovered. */
export function isOpen(status: WorkStatus): boolean {
  return status !== 'written_off' && status !== 'recovered';
}

/** The number of items still open, as the queue's tab counts them. */
export function openCount(keys: Iterable<string>, states: ItemStates): number {
  let open = 0;
  for (const key of keys) if (isOpen(statusOf(states, key))) ++open;
  return open;
}

function write(states: ItemStates, key: string, next: WorkItemState): ItemStates {
  return { ...states, [key]: next };
}

export function setStatus(key: string, status: WorkStatus, now: () => string): StatesUpdate {
  return (states) => write(states, key, { ...states[key], status, updatedAt: now() });
}

/** The note as typed (an emptied box keeps the empty text); an item without an entry becomes "todo". */
export function setNote(key: string, note: string, now: () => string): StatesUpdate {
  return (states) => write(states, key, { ...states[key], note, status: statusOf(states, key), updatedAt: now() });
}

export type AmountEntry = { kind: 'empty' } | { kind: 'amount'; cents: Cents } | { kind: 'unreadable' };

/** Reads what an amount box holds when it loses focus; `parse` is the money reader (null when not money). */
export function readAmountBox(text: string, parse: (text: string) => Cents | null): AmountEntry {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'empty' };
  const cents = parse(trimmed);
  return cents === null ? { kind: 'unreadable' } : { kind: 'amount', cents };
}

const statusFromBox: Record<AmountField, WorkStatus> = { confirmedCents: 'confirmed', recoveredCents: 'recovered' };

/**
 * The write an amount box makes when it loses focus, or null when it makes
 * none: unreadable text, or an emptied box of an item that has no entry.
 * An emptied box clears the amount and keeps the status; an amount keeps the
 * status, and an item without an entry takes the box's own status.
 */
export function commitAmount(
  states: ItemStates,
  key: string,
  field: AmountField,
  entry: AmountEntry,
  now: () => string,
): StatesUpdate | null {
  if (entry.kind === 'unreadable') return null;
  if (entry.kind === 'empty') {
    if (!states[key]) return null;
    return (current) => {
      const previous = current[key];
      if (!previous) return current;
      const next: WorkItemState = { ...previous, updatedAt: now() };
      delete next[field];
      return write(current, key, next);
    };
  }
  return (current) => {
    const previous = current[key];
    const status = previous?.status ?? statusFromBox[field];
    return write(current, key, { ...previous, [field]: entry.cents, status, updatedAt: now() });
  };
}

/** What a box shows when its row opens: the stored amount with two decimals, or nothing. */
export function amountBoxText(cents: Cents | undefined): string {
  return cents === undefined ? '' : plainDollars(cents);
}

/** The current UTC time as an ISO timestamp with milliseconds. */
export function nowIso(): string {
  return new Date().toISOString();
}
