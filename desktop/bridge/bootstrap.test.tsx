// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';

import { detectOs, initialDemoRequested, installNativeFeel, prepareDesktop } from './bootstrap';
import { isDesktop } from './bridge';
import { emitHook } from './shell';

describe('bootstrap', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'linux'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120', 'windows'],
    ['', 'linux'],
  ])('detects %j as %s', (ua, os) => {
    expect(detectOs(ua)).toBe(os);
  });

  it.each([
    ['?demo=1', true],
    ['?demo=0', false],
    ['?x=1&demo=1', true],
    ['?demo=true', false],
    ['?demo', false],
    ['?demo=', false],
    ['', false],
  ])('query %j asks for the demo: %s', (search, demo) => {
    expect(initialDemoRequested(search)).toBe(demo);
  });

  it('offers the host its event hook', () => {
    expect(typeof window[emitHook]).toBe('function');
  });

  describe('native feel', () => {
    let remove: () => void = () => undefined;
    afterEach(() => {
      remove();
      document.body.innerHTML = '';
    });

    it.each([
      ['<div data-target>text</div>', true],
      ['<input data-target type="text">', false],
      ['<input data-target>', false],
      ['<textarea data-target></textarea>', false],
      ['<input data-target type="checkbox">', true],
      ['<label><input type="search"><span data-target>in label</span></label>', true],
    ])('context menu on %s cancelled: %s', (html, cancelled) => {
      remove = installNativeFeel(window);
      document.body.innerHTML = html;
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.querySelector('[data-target]')!.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(cancelled);
    });

    it.each([
      [{ key: 'F5' }, true],
      [{ key: 'r', ctrlKey: true }, true],
      [{ key: 'R', metaKey: true }, true],
      [{ key: 'r' }, false],
      [{ key: 'F6' }, false],
    ])('key %j cancelled: %s', (init, cancelled) => {
      remove = installNativeFeel(window);
      const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(cancelled);
    });
  });
});

describe('prepareDesktop', () => {
  // A window whose address and user agent the test chooses, over jsdom's document.
  function fakeWindow(port: string): Window {
    return {
      document,
      navigator: { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' },
      location: { port },
      addEventListener: window.addEventListener.bind(window),
      removeEventListener: window.removeEventListener.bind(window),
    } as unknown as Window;
  }

  function cancelled(type: 'contextmenu' | 'keydown'): boolean {
    const event =
      type === 'contextmenu'
        ? new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
        : new KeyboardEvent('keydown', { key: 'F5', bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it.each([
    ['', true],
    ['8080', true],
    ['1420', false],
  ])('on port %j sets the root attributes and the bridge; menu and reload cancelled: %s', (port, guarded) => {
    const undo = prepareDesktop(fakeWindow(port));
    try {
      expect(document.documentElement.dataset.os).toBe('linux');
      expect(document.documentElement.dataset.shell).toBe('desktop');
      expect(isDesktop()).toBe(true);
      expect(cancelled('contextmenu')).toBe(guarded);
      expect(cancelled('keydown')).toBe(guarded);
    } finally {
      undo();
    }
  });
});
