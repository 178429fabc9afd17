// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import type { WatchBridge, WatchedFolder } from './bridge';
import { WatchFolderControl } from './WatchFolderControl';

afterEach(cleanup);

function fakeWatch(
  initial: WatchedFolder,
  choose: () => Promise<WatchedFolder>,
): WatchBridge & { folder: WatchedFolder } {
  const bridge = {
    folder: initial,
    get: async () => bridge.folder,
    choose,
    stop: async () => {
      bridge.folder = null;
    },
  };
  return bridge;
}

async function flush() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

describe('WatchFolderControl', () => {
  it('renders nothing until the folder is known', () => {
    const { container } = render(<WatchFolderControl bridge={fakeWatch(null, async () => null)} />);
    expect(container.textContent).toBe('');
  });

  it('shows a refused folder in the full form only', async () => {
    const refuse = async (): Promise<WatchedFolder> => {
      throw new Error('Choose an existing folder.');
    };
    const { container } = render(<WatchFolderControl bridge={fakeWatch(null, refuse)} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Choose folder…' }));
    await flush();
    expect(container.textContent).toContain('Choose an existing folder.');
    cleanup();

    const compact = render(<WatchFolderControl compact bridge={fakeWatch(null, refuse)} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Watch a folder…' }));
    await flush();
    expect(compact.container.textContent).not.toContain('Choose an existing folder.');
  });

  it('keeps the folder when the dialog is cancelled, and stops', async () => {
    const bridge = fakeWatch('/home/me/clearinghouse/ERA', async () => bridge.folder);
    const { container } = render(<WatchFolderControl compact bridge={bridge} />);
    await flush();
    expect(container.textContent).toBe(' Watching …/clearinghouse/ERA stop');
    expect(container.firstElementChild?.getAttribute('title')).toBe(
      'New ERA / 277CA / 999 files in /home/me/clearinghouse/ERA are imported automatically',
    );
    fireEvent.click(screen.getByRole('button', { name: 'stop' }));
    await flush();
    expect(screen.getByRole('button', { name: 'Watch a folder…' }).getAttribute('title')).toBe(
      'Import new ERA / 277CA / 999 files from a folder automatically',
    );
  });

  it('shows the watched folder in the full form with change and stop', async () => {
    const bridge = fakeWatch('/data/ERA', async () => '/data/ERA2');
    const { container } = render(<WatchFolderControl bridge={bridge} />);
    await flush();
    expect(container.textContent).toBe(
      'Watch folder: new 835 / 837 / 277CA / 999 files saved in /data/ERA are imported automatically. Change · Stop watching',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Change' }));
    await flush();
    expect(container.querySelector('code')?.textContent).toBe('/data/ERA2');
    fireEvent.click(screen.getByRole('button', { name: 'Stop watching' }));
    await flush();
    expect(container.textContent).toContain(
      'point Quorvial at the folder where your clearinghouse (Office Ally, Availity, SFTP sync…) saves ERAs, and new files load as they arrive. Choose folder…',
    );
  });
});
