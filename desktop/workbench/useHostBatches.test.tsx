// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { HostBridge, IncomingBatch } from '../bridge';
import type { WorkbenchState } from './state';
import { noticeMs, useHostBatches } from './useHostBatches';

afterEach(() => vi.useRealTimers());

describe('useHostBatches', () => {
  it('hands each batch to the intake and keeps a repeated notice up for the whole time after the last', () => {
    vi.useFakeTimers();
    let deliver: (batch: IncomingBatch) => void = () => undefined;
    const unsubscribe = vi.fn();
    const bridge: HostBridge = {
      kind: 'desktop',
      onIncomingFiles: (callback) => {
        deliver = callback;
        return unsubscribe;
      },
    };
    const ingest = vi.fn(() => Promise.resolve());
    const { result, unmount } = renderHook(() => {
      const [state, setState] = useState({ incomingNotice: null } as WorkbenchState);
      useHostBatches(bridge, setState, ingest, state.incomingNotice);
      return state.incomingNotice;
    });
    const file = new File(['ISA'], 'x.835');
    act(() => deliver({ source: 'open', files: [file] }));
    expect(result.current).toBe('Opened x.835');
    act(() => vi.advanceTimersByTime(noticeMs - 1000));
    // The same file again: the same text, and the notice starts its time again.
    act(() => deliver({ source: 'open', files: [file] }));
    act(() => vi.advanceTimersByTime(noticeMs - 1000));
    expect(result.current).toBe('Opened x.835');
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current).toBeNull();
    expect(ingest.mock.calls).toEqual([[[file]], [[file]]]);
    unmount();
    expect(unsubscribe).toHaveBeenCalledOnce();
  });
});
