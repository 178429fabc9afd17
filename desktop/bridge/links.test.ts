// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { installLinkCapture } from './links';
import { openUrl } from './shell';
import { installFakeHost, settle, type FakeHost } from './testing/fakeHost';

let host: FakeHost;
let remove: () => void;
beforeEach(() => {
  host = installFakeHost({ allowedUrls: ['https://app.quorvial.com/'] });
  remove = installLinkCapture(document, openUrl);
});
afterEach(() => {
  remove();
  host.uninstall();
  document.body.innerHTML = '';
});

function click(html: string): { defaultPrevented: boolean } {
  document.body.innerHTML = html;
  const inner = document.querySelector('[data-click]') ?? document.querySelector('a')!;
  // Seen last, after the capture: note its verdict, then keep jsdom from navigating.
  let defaultPrevented = false;
  const last = (event: Event) => {
    defaultPrevented = event.defaultPrevented;
    event.preventDefault();
  };
  window.addEventListener('click', last);
  inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
  window.removeEventListener('click', last);
  return { defaultPrevented };
}

describe('link capture', () => {
  it.each([
    [
      'site-relative path',
      '<a href="/pricing"><span data-click>Pricing</span></a>',
      true,
      ['https://app.quorvial.com/pricing'],
    ],
    [
      'protocol-relative path stays on the web app',
      '<a href="//evil.test/x">x</a>',
      true,
      ['https://app.quorvial.com//evil.test/x'],
    ],
    ['fragment', '<a href="#top">top</a>', false, []],
    ['mail link', '<a href="mailto:x@example.test">mail</a>', true, []],
    ['empty address', '<a href="">x</a>', true, []],
    ['root address', '<a href="/">x</a>', true, []],
    ['download attribute', '<a href="/report.csv" download>csv</a>', false, []],
    ['blob address', '<a href="blob:quorvial://localhost/1">b</a>', false, []],
    ['data address', '<a href="data:text/plain,x">d</a>', false, []],
    ['no link', '<button data-click>b</button>', false, []],
    ['relative file name', '<a href="other.html">o</a>', true, []],
  ])('%s', async (_label, html, cancelled, opened) => {
    expect(click(html).defaultPrevented).toBe(cancelled);
    await settle();
    expect(host.opened).toEqual(opened);
  });

  it('hands web addresses to the opener; a refusal surfaces nowhere', async () => {
    expect(click('<a href="https://other.test/">o</a>').defaultPrevented).toBe(true);
    expect(click('<a href="http://app.quorvial.com/x">o</a>').defaultPrevented).toBe(true);
    await settle();
    expect(host.calls.map((c) => [c.command, c.json])).toEqual([
      ['plugin:opener|open_url', { url: 'https://other.test/' }],
      ['plugin:opener|open_url', { url: 'http://app.quorvial.com/x' }],
    ]);
    expect(host.opened).toEqual([]);
  });
});
