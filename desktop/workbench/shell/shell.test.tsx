// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { vaultButtonLabel } from './Header';
import { NetworkBadge } from './NetworkBadge';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('NetworkBadge', () => {
  it('counts from its moment, and starts again from zero when the moment changes', () => {
    const observers: { callback: (list: { getEntries: () => unknown[] }) => void; disconnected: boolean }[] = [];
    vi.stubGlobal(
      'PerformanceObserver',
      class {
        entry: (typeof observers)[number];
        constructor(callback: (typeof observers)[number]['callback']) {
          this.entry = { callback, disconnected: false };
          observers.push(this.entry);
        }
        observe() {}
        disconnect() {
          this.entry.disconnected = true;
        }
      },
    );
    const report = (entries: unknown[]) => act(() => observers.at(-1)?.callback({ getEntries: () => entries }));
    const { container, rerender } = render(<NetworkBadge since={null} />);
    expect(container.textContent).toBe('');
    rerender(<NetworkBadge since={100} />);
    expect(container.textContent).toBe('Network since load: 0 requests · 0 B');
    report([
      { name: 'http://a/x.js', startTime: 50, transferSize: 10 },
      { name: 'http://a/y.js', startTime: 150, transferSize: 30 },
    ]);
    expect(container.textContent).toBe('Network since load: 1 request · 30 B');
    rerender(<NetworkBadge since={200} />);
    expect(observers[0]?.disconnected).toBe(true);
    expect(container.textContent).toBe('Network since load: 0 requests · 0 B');
  });
});

describe('vault button', () => {
  it.each([
    [false, false, 'Vault / templates'],
    [false, true, 'Unlock vault'],
    [true, true, 'Vault ready (2)'],
  ])('restored %s, exists %s: %s', (restored, exists, label) => {
    expect(vaultButtonLabel(restored, exists, 2)).toBe(label);
  });
});
