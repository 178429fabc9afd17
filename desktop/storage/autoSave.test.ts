// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { useVaultAutoSave } from './autoSave';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

interface Props {
  enabled: boolean;
  passphrase: string | null;
  state: { notes: string[] };
}

function setup(initial: Props, save = vi.fn(() => Promise.resolve())) {
  const hook = renderHook((props: Props) => useVaultAutoSave({ ...props, save }), { initialProps: initial });
  return { ...hook, save };
}

describe('vault auto-save', () => {
  it('saves once, 800 ms after the last of three quick edits, and not on a new object with the same content', () => {
    const { rerender, save } = setup({ enabled: true, passphrase: 'session passphrase', state: { notes: [] } });
    vi.advanceTimersByTime(800);
    save.mockClear();

    for (const notes of [['a'], ['a', 'b'], ['a', 'b', 'c']]) {
      rerender({ enabled: true, passphrase: 'session passphrase', state: { notes } });
      vi.advanceTimersByTime(300);
    }
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(499);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save).toHaveBeenCalledWith('session passphrase', { notes: ['a', 'b', 'c'] });

    // The workbench rebuilds the state on every render: same content, no save.
    rerender({ enabled: true, passphrase: 'session passphrase', state: { notes: ['a', 'b', 'c'] } });
    vi.advanceTimersByTime(5000);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('saves nothing after the view is left, while locked or switched off', () => {
    const { rerender, unmount, save } = setup({
      enabled: false,
      passphrase: 'session passphrase',
      state: { notes: [] },
    });
    rerender({ enabled: false, passphrase: 'session passphrase', state: { notes: ['x'] } });
    rerender({ enabled: true, passphrase: null, state: { notes: ['y'] } });
    vi.advanceTimersByTime(2000);
    expect(save).not.toHaveBeenCalled();

    rerender({ enabled: true, passphrase: 'session passphrase', state: { notes: ['z'] } });
    vi.advanceTimersByTime(400);
    unmount();
    vi.advanceTimersByTime(2000);
    expect(save).not.toHaveBeenCalled();
  });

  it('keeps going after a failed save, without a word', async () => {
    const save = vi.fn(() => Promise.reject(new Error('disk full')));
    const { rerender } = setup({ enabled: true, passphrase: 'session passphrase', state: { notes: [] } }, save);
    vi.advanceTimersByTime(800);
    await Promise.resolve();
    rerender({ enabled: true, passphrase: 'session passphrase', state: { notes: ['again'] } });
    vi.advanceTimersByTime(800);
    expect(save).toHaveBeenCalledTimes(2);
  });
});
