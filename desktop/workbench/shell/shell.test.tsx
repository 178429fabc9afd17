// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { vaultButtonLabel } from './Header';
import { NetworkBadge } from './NetworkBadge';
import { ParseErrors } from './ParseErrors';
import type { TabValue } from './tabList';
import { WorkbenchTabs } from './WorkbenchTabs';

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

describe('tab keys', () => {
  function Tabs() {
    const [tab, setTab] = useState<TabValue>('queue');
    return <WorkbenchTabs activeTab={tab} onTab={setTab} openCount={3} panel={(t) => <p>{t} panel</p>} />;
  }
  const selected = () => screen.getByRole('tab', { selected: true }).textContent;

  // The tab list moves its focus a moment after the key.
  const press = async (key: string) => {
    fireEvent.keyDown(document.activeElement!, { key });
    await act(() => new Promise((done) => setTimeout(done, 0)));
  };

  it('scroll the page with PageDown and PageUp, and move between tabs with the arrows, Home and End', async () => {
    const scrolled: number[] = [];
    vi.spyOn(window, 'scrollBy').mockImplementation(((options: ScrollToOptions) => {
      scrolled.push(options.top ?? 0);
    }) as typeof window.scrollBy);
    render(<Tabs />);
    const tab = () => screen.getByRole('tab', { selected: true });
    tab().focus();
    for (const key of ['PageDown', 'PageUp']) await press(key);
    expect(selected()).toBe('Recovery queue (3)');
    expect(scrolled).toEqual([Math.round(window.innerHeight * 0.875), -Math.round(window.innerHeight * 0.875)]);
    const steps: [string, string][] = [
      ['ArrowRight', 'Claims'],
      ['End', 'Settings & vault'],
      ['Home', 'Dashboard'],
      ['ArrowLeft', 'Settings & vault'],
    ];
    for (const [key, label] of steps) {
      await press(key);
      expect([key, selected()]).toEqual([key, label]);
    }
    vi.restoreAllMocks();
  });
});

describe('the lines of a drop', () => {
  it('shows a counted line once, its names on opening, apart from the failures', () => {
    const names = ['a.835', 'b.835', 'c.835', 'd.835'];
    const { container } = render(
      <ParseErrors
        errors={[
          { name: 'bad.835', message: 'Not recognized as an 835, 837, 277CA, 999 or CSV file.' },
          { name: '4 files already loaded', message: 'a.835, b.835, c.835 and 1 more', info: true, names },
          { name: 'e.835', message: 'Already loaded: e.835', info: true },
        ]}
      />,
    );
    const notes = container.querySelector('[data-slot="parse-notes"]');
    expect([...(notes?.querySelectorAll('[data-slot="parse-error"]') ?? [])].map((l) => l.textContent)).toEqual([
      '4 files already loaded: a.835, b.835, c.835 and 1 more Show names',
      'e.835: Already loaded: e.835',
    ]);
    expect(container.querySelector('[data-slot="parse-errors"]')?.textContent).toContain('bad.835');
    expect(container.querySelector('[data-slot="parse-error-names"]')).toBeNull();
    const toggle = screen.getByRole('button', { name: 'Show names' });
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    const listed = [...container.querySelectorAll('[data-slot="parse-error-names"] li')].map((li) => li.textContent);
    expect(listed).toEqual(names);
    fireEvent.click(screen.getByRole('button', { name: 'Hide names' }));
    expect(container.querySelector('[data-slot="parse-error-names"]')).toBeNull();
  });
});
