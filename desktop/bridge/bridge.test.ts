import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  desktopMembers,
  exportFileName,
  installBridge,
  isDesktop,
  onLoadDemo,
  platform,
  saveFile,
  watch,
} from './bridge';
import { shortenPath } from './paths';
import { saveOutputFile } from './save';
import { emit, invoke, setTransport } from './shell';
import { installFakeHost, settle, type FakeHost } from './testing/fakeHost';

let host: FakeHost | undefined;
afterEach(() => {
  host?.uninstall();
  host = undefined;
  vi.restoreAllMocks();
});

describe('invoke', () => {
  it('posts JSON or raw bytes to the host and decodes the answer', async () => {
    const seen: [string, RequestInit][] = [];
    setTransport(async (url, init) => {
      seen.push([url, init]);
      return url.endsWith('read_incoming')
        ? new Response(new Uint8Array([1, 2]), { headers: { 'content-type': 'application/octet-stream' } })
        : new Response('["x"]', { headers: { 'content-type': 'application/json; charset=utf-8' } });
    });
    expect(await invoke('take_incoming')).toEqual(['x']);
    expect(await invoke('read_incoming', { path: '/a' })).toEqual(new Uint8Array([1, 2]));
    await invoke('save_export', new Uint8Array([7]), { 'x-file-name': 'a.csv' });
    await invoke('plugin:opener|open_url', { url: 'https://app.quorvial.com/' });
    setTransport(null);

    expect(seen.map(([url, init]) => [url, init.method, init.headers, init.body])).toEqual([
      ['quorvial://localhost/ipc/take_incoming', 'POST', { 'content-type': 'application/json' }, '{}'],
      ['quorvial://localhost/ipc/read_incoming', 'POST', { 'content-type': 'application/json' }, '{"path":"/a"}'],
      [
        'quorvial://localhost/ipc/save_export',
        'POST',
        { 'content-type': 'application/octet-stream', 'x-file-name': 'a.csv' },
        new Uint8Array([7]),
      ],
      // A shell command's name is escaped in the address; the host decodes it.
      [
        'quorvial://localhost/ipc/plugin%3Aopener%7Copen_url',
        'POST',
        { 'content-type': 'application/json' },
        '{"url":"https://app.quorvial.com/"}',
      ],
    ]);
  });

  it("rejects with the host's plain-text message", async () => {
    setTransport(async () => new Response('Choose an existing folder.', { status: 400 }));
    await expect(invoke('watch_set', { path: '/nope' })).rejects.toThrow(new Error('Choose an existing folder.'));
    setTransport(null);
  });
});

describe('saveFile', () => {
  it.each([
    ['Q1 report (final).pdf', 'Q1 report _final_.pdf'],
    ['a/b:c\\d.csv', 'a_b_c_d.csv'],
    ['Müller – 2024.xlsx', 'M_ller _ 2024.xlsx'],
    ['ok-name_1.2 x.csv', 'ok-name_1.2 x.csv'],
  ])('sends %j as %j', (name, sent) => {
    expect(exportFileName(name)).toBe(sent);
  });

  it('sends the bytes as the body, no mime, and resolves on the host answer', async () => {
    host = installFakeHost();
    const bytes = new TextEncoder().encode('%PDF-1.4');
    await saveFile('Q1 report (final).pdf', bytes, 'application/pdf');
    expect(host.calls).toEqual([
      {
        command: 'save_export',
        headers: { 'content-type': 'application/octet-stream', 'x-file-name': 'Q1 report _final_.pdf' },
        bytes,
      },
    ]);
  });
});

describe('saveOutputFile', () => {
  it("hands text over as UTF-8 and answers with the host's reason for a refusal", async () => {
    const calls: [string, string, string][] = [];
    installBridge({
      saveFile: async (name, bytes, mime) => {
        calls.push([name, new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes), mime]);
        if (name === 'bad.csv') throw new Error('host gone');
      },
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const good = saveOutputFile('a.csv', '\uFEFFé,1\r\n', 'text/csv');
    // Handed over at once, before the host answers.
    expect(calls).toHaveLength(1);
    const bad = saveOutputFile('bad.csv', 'x', 'text/csv');
    expect(await good).toBeNull();
    expect(await bad).toBe('host gone');
    expect(calls).toEqual([
      ['a.csv', '\uFEFFé,1\r\n', 'text/csv'],
      ['bad.csv', 'x', 'text/csv'],
    ]);
    expect(log).toHaveBeenCalledTimes(1);
    expect(log.mock.calls[0]?.[0]).toBe('save failed');

    installBridge({
      saveFile: () => {
        throw new Error('no host');
      },
    });
    expect(await saveOutputFile('c.csv', 'x', 'text/csv')).toBe('no host');
    installBridge({ saveFile: undefined });
    expect(await saveOutputFile('d.csv', 'x', 'text/csv')).toBe('Saving files needs the desktop program.');
    log.mockRestore();
  });
});

describe('watch', () => {
  it.each([
    {
      label: 'a chosen folder is set',
      picked: '/data/ERA',
      existing: ['/data/ERA'],
      result: '/data/ERA',
      set: '/data/ERA',
    },
    { label: 'a cancelled dialog keeps the folder', picked: null, existing: [], result: '/old', set: undefined },
  ])('$label', async ({ picked, existing, result, set }) => {
    host = installFakeHost({ watched: '/old', pickedFolder: picked, existingFolders: existing });
    expect(await watch.choose()).toBe(result);
    const setCall = host.calls.find((c) => c.command === 'watch_set');
    expect(setCall?.json).toEqual(set === undefined ? undefined : { path: set });
    expect(host.calls[0]).toMatchObject({
      command: 'plugin:dialog|open',
      json: {
        directory: true,
        multiple: false,
        title: 'Choose the folder where your clearinghouse saves ERA / 277CA / 999 files',
      },
    });
  });

  it("rejects with the host's refusal, and stop sets null", async () => {
    host = installFakeHost({ watched: '/old', pickedFolder: '/gone' });
    await expect(watch.choose()).rejects.toThrow('Choose an existing folder.');
    expect(await watch.get()).toBe('/old');
    await expect(watch.stop()).resolves.toBeUndefined();
    expect(host.calls.at(-1)?.json).toEqual({ path: null });
    expect(host.watched).toBeNull();
  });
});

describe('platform', () => {
  it('starts as web and becomes desktop with every member', async () => {
    expect(platform.kind).toBe('web');
    expect(isDesktop()).toBe(false);
    installBridge(desktopMembers());
    expect(isDesktop()).toBe(true);
    for (const member of ['onIncomingFiles', 'watch', 'saveFile', 'openFiles', 'importFolder', 'onLoadDemo'] as const) {
      expect(platform[member]).toBeDefined();
    }
    host = installFakeHost();
    await platform.openFiles!();
    await platform.importFolder!();
    expect(host.commands()).toEqual(['open_files_dialog', 'import_folder_dialog']);
  });

  it('calls the demo callback without arguments until unsubscribed', async () => {
    const callback = vi.fn();
    const unsubscribe = onLoadDemo(callback);
    emit('quorvial://load-demo', null);
    unsubscribe();
    await settle();
    emit('quorvial://load-demo', null);
    expect(callback.mock.calls).toEqual([[]]);
  });
});

describe('shortenPath', () => {
  it.each([
    ['C:\\Users\\me\\ERA', '…/me/ERA'],
    ['C:\\ERA', 'C:\\ERA'],
    ['/data/me/ERA', '…/me/ERA'],
    ['/ERA', '/ERA'],
    ['/data/ERA/', '/data/ERA/'],
    ['\\\\?\\C:\\Users\\me\\ERA', '…/me/ERA'],
  ])('%s → %s', (path, short) => {
    expect(shortenPath(path)).toBe(short);
  });
});
