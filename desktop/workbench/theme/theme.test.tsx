// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { AppearanceSetting } from './AppearanceSetting';
import { applyColorScheme, readColorScheme } from './colorScheme';
import { ThemeToggle } from './ThemeToggle';

// A system preference the test can flip, with change listeners.
function emulateSystem(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', () => query);
  return (next: boolean) => {
    dark = next;
    for (const listener of listeners) listener();
  };
}

function meta(): string | null {
  return document.querySelector('meta[name="color-scheme"]')?.getAttribute('content') ?? null;
}

beforeEach(() => {
  document.head.innerHTML = '<meta name="color-scheme" content="light dark">';
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('colour scheme', () => {
  it('reads only "light" and "dark" as choices', () => {
    for (const [stored, scheme] of [
      ['light', 'light'],
      ['dark', 'dark'],
      ['purple', 'system'],
      [null, 'system'],
    ] as const) {
      if (stored === null) localStorage.removeItem('color-scheme');
      else localStorage.setItem('color-scheme', stored);
      expect(readColorScheme()).toBe(scheme);
    }
  });

  it('toggles away from the dark system and back, forgetting the choice on the way back', () => {
    emulateSystem(true);
    render(<ThemeToggle />);
    const toggle = screen.getByRole('button', { name: 'Switch to light theme' });
    fireEvent.click(toggle);
    expect(localStorage.getItem('color-scheme')).toBe('light');
    expect(meta()).toBe('light');
    expect(toggle.getAttribute('aria-label')).toBe('Switch to dark theme');
    fireEvent.click(toggle);
    expect(localStorage.getItem('color-scheme')).toBeNull();
    expect(meta()).toBe('light dark');
    expect(toggle.getAttribute('aria-label')).toBe('Switch to light theme');
  });

  it('turns transitions off while a new scheme is drawn, and only when it changes', async () => {
    emulateSystem(false);
    render(<ThemeToggle />);
    const root = document.documentElement;
    // A switch of an earlier test may still be drawing.
    await vi.waitFor(() => expect(root.hasAttribute('data-scheme-switch')).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Switch to dark theme' }));
    expect(root.hasAttribute('data-scheme-switch')).toBe(true);
    await vi.waitFor(() => expect(root.hasAttribute('data-scheme-switch')).toBe(false));
    applyColorScheme('dark');
    expect(root.hasAttribute('data-scheme-switch')).toBe(false);
  });

  it('follows the system while no choice is stored', () => {
    const setSystem = emulateSystem(false);
    render(<ThemeToggle />);
    expect(screen.getByRole('button').getAttribute('aria-label')).toBe('Switch to dark theme');
    act(() => setSystem(true));
    expect(screen.getByRole('button').getAttribute('aria-label')).toBe('Switch to light theme');
  });

  it('the settings row stores a choice and the header toggle shows it at once', () => {
    emulateSystem(false);
    render(
      <>
        <ThemeToggle />
        <AppearanceSetting />
      </>,
    );
    expect(screen.getByRole('group', { name: 'Color scheme' }).textContent).toBe('System (light)LightDark');
    fireEvent.click(screen.getByRole('button', { name: 'Dark' }));
    expect(localStorage.getItem('color-scheme')).toBe('dark');
    expect(meta()).toBe('dark');
    expect(screen.getByRole('button', { name: 'Dark' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'Switch to light theme' })).toBeTruthy();
  });

  it('takes a choice made in another window', () => {
    emulateSystem(false);
    render(<AppearanceSetting />);
    localStorage.setItem('color-scheme', 'dark');
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'color-scheme', newValue: 'dark' }));
    });
    expect(meta()).toBe('dark');
    expect(screen.getByRole('button', { name: 'Dark' }).getAttribute('aria-pressed')).toBe('true');
  });
});
