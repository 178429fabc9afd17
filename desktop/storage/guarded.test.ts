import { describe, expect, it } from 'vitest';

import type { PersistedState, Workspace } from '../core';
import { importQuestion, unlockQuestion } from './guarded';

const state = (names: string[], templates = 0): PersistedState => ({
  v: 2,
  activeWorkspaceId: 'w0',
  workspaces: names.map((name, i) => ({ id: `w${i}`, name }) as Workspace),
  csvTemplates: Array.from({ length: templates }, (_, i) => ({ id: `t${i}` })) as PersistedState['csvTemplates'],
});

describe('the questions', () => {
  it('say what an import replaces, in the right number', () => {
    const lines = (work: { items: number; feeRows: number; snapshots: number }) =>
      importQuestion(state(['Mine', 'B', 'C', 'D', 'E'], 2), state(['Colleague']), work, false).lines;
    expect(lines({ items: 0, feeRows: 0, snapshots: 0 })).toEqual([
      'This bundle holds 1 workspace (Colleague).',
      'Importing it replaces your 5 workspaces (Mine, B, C, 2 more) and your 2 PM CSV templates.',
    ]);
    expect(lines({ items: 0, feeRows: 0, snapshots: 1 })[2]).toBe(
      'Your 1 monthly snapshot is not in the bundle and will be replaced.',
    );
    expect(lines({ items: 1, feeRows: 2, snapshots: 0 })[2]).toBe(
      'Your decisions or notes on 1 item and 2 fee schedule rows are not in the bundle and will be replaced.',
    );
  });

  it('offer keep, restore and cancel on an unlock, cancel first', () => {
    const question = unlockQuestion({ items: 3, feeRows: 0, snapshots: 0 });
    expect(question.answers.map((a) => a.value)).toEqual(['cancel', 'restore', 'keep']);
    expect(question.cancel).toBe('cancel');
    expect(question.lines[1]).toContain('Restoring the vault replaces decisions on 3 items with the stored ones.');
  });
});
