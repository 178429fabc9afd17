import { useEffect, useState } from 'react';

import type { WatchBridge, WatchedFolder } from './bridge';
import { shortenPath } from './paths';

export interface WatchFolderControlProps {
  bridge: WatchBridge;
  compact?: boolean;
}

const linkButton = 'font-medium text-brand underline-offset-2 hover:underline';

/** Which folder the host watches, with the actions to choose, change or stop it. */
export function WatchFolderControl({ bridge, compact = false }: WatchFolderControlProps) {
  // undefined: not yet known.
  const [folder, setFolder] = useState<WatchedFolder | undefined>(undefined);
  const [error, setError] = useState('');

  useEffect(() => {
    let current = true;
    bridge.get().then(
      (value) => current && setFolder(value),
      () => current && setFolder(null),
    );
    return () => {
      current = false;
    };
  }, [bridge]);

  if (folder === undefined) return null;

  const choose = () => {
    bridge.choose().then(
      (value) => {
        setError('');
        setFolder(value);
      },
      (failure: unknown) => setError(failure instanceof Error ? failure.message : String(failure)),
    );
  };
  const stop = () => {
    // A failed stop leaves the folder shown: the host is still watching it.
    bridge.stop().then(
      () => setFolder(null),
      () => undefined,
    );
  };

  if (compact) {
    return folder !== null ? (
      <span
        data-slot="watch-folder"
        className="inline-flex items-center gap-1 text-xs text-muted"
        title={`New ERA / 277CA / 999 files in ${folder} are imported automatically`}
      >
        <span aria-hidden="true" className="inline-block size-1.5 rounded-full bg-ok" />
        {' Watching '}
        {shortenPath(folder)}{' '}
        <button type="button" className="underline underline-offset-2 hover:text-fg" onClick={stop}>
          stop
        </button>
      </span>
    ) : (
      <button
        type="button"
        data-slot="watch-folder"
        className="inline-flex h-8 items-center justify-center gap-2 rounded-lg px-3 text-sm font-medium text-fg transition hover:bg-subtle focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
        title="Import new ERA / 277CA / 999 files from a folder automatically"
        onClick={choose}
      >
        Watch a folder…
      </button>
    );
  }

  return (
    <div data-slot="watch-folder" className="text-xs text-muted">
      <span className="font-semibold">Watch folder:</span>{' '}
      {folder !== null ? (
        <>
          new 835 / 837 / 277CA / 999 files saved in <code className="break-all font-mono">{folder}</code> are imported
          automatically.{' '}
          <button type="button" className={linkButton} onClick={choose}>
            Change
          </button>
          {' · '}
          <button type="button" className={linkButton} onClick={stop}>
            Stop watching
          </button>
        </>
      ) : (
        <>
          point Quorvial at the folder where your clearinghouse (Office Ally, Availity, SFTP sync…) saves ERAs, and new
          files load as they arrive.{' '}
          <button type="button" className={linkButton} onClick={choose}>
            Choose folder…
          </button>
        </>
      )}
      {error !== '' && <div className="mt-1 text-bad">{error}</div>}
    </div>
  );
}
