// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core/load';
import type { BankDeposit } from '../core/types';
import { newWorkspace } from '../core/workspace';
import type { Engine } from '../engine';
import * as ops from './state';
import { useWorkspaces } from './useWorkspaces';
import { useLatest } from './wiring';

function useHarness(now: () => number) {
  const [state, setState] = useState(() => ops.initialWorkbenchState(newWorkspace('default', 'Default Workspace', '')));
  const latest = useLatest({ state, engine: {} as Engine, analysisId: null });
  return { state, ops: useWorkspaces(setState, latest, now) };
}

beforeAll(async () => {
  await loadCore();
});

const deposit = { id: 'bai2:0' } as BankDeposit;

describe('useWorkspaces', () => {
  it("names a new workspace by the clock, and tells whether a statement's workspace was still there", () => {
    const { result } = renderHook(() => useHarness(() => 1000));
    act(() => result.current.ops.addWorkspace('Acme', '123456789'));
    expect(result.current.state.activeWorkspaceId).toBe('ws-1000');
    const target = { workspaceId: 'ws-1000', workspaceName: 'Acme', fileNames: ['s.bai'] };

    let kept = false;
    act(() => {
      kept = result.current.ops.addDeposits(target, [deposit]);
    });
    expect(kept).toBe(true);
    expect(result.current.state.depositsByWorkspace['ws-1000']).toEqual([deposit]);

    act(() => result.current.ops.removeWorkspace('ws-1000'));
    act(() => {
      kept = result.current.ops.addDeposits(target, [deposit]);
    });
    expect(kept).toBe(false);
    expect(result.current.state.parseErrors.map((e) => e.name)).toEqual(['s.bai']);
  });

  it('hands out the same operations on every render', () => {
    const { result, rerender } = renderHook(() => useHarness(Date.now));
    const first = result.current.ops;
    act(() => result.current.ops.setActiveSettings(result.current.state.workspaces[0]!.settings));
    rerender();
    expect(result.current.ops).toBe(first);
  });
});
