// `platform` is everything of the page that needs the host. It starts as a
// plain web object; the bootstrap installs the desktop members before the
// first render, and callers test a member for presence before using it.
import { drainIncoming } from './drain';
import type { IncomingBatch } from './incoming';
import { invoke, listen, pickFolder } from './shell';

export type { IncomingBatch, IncomingFile, IncomingSource } from './incoming';

/** The watched folder, or null when none is watched. */
export type WatchedFolder = string | null;

export interface WatchBridge {
  get(): Promise<WatchedFolder>;
  choose(): Promise<WatchedFolder>;
  stop(): Promise<void>;
}

export type Unsubscribe = () => void;

export interface HostBridge {
  kind: 'web' | 'desktop';
  onIncomingFiles?: (callback: (batch: IncomingBatch) => void) => Unsubscribe;
  watch?: WatchBridge;
  saveFile?: (name: string, bytes: Uint8Array, mime: string) => Promise<void>;
  openFiles?: () => Promise<void>;
  importFolder?: () => Promise<void>;
  onLoadDemo?: (callback: () => void) => Unsubscribe;
}

export const incomingEvent = 'quorvial://incoming';
export const loadDemoEvent = 'quorvial://load-demo';
export const watchFolderTitle = 'Choose the folder where your clearinghouse saves ERA / 277CA / 999 files';

export const platform: HostBridge = { kind: 'web' };

/** Copies each given member over `platform`. */
export function installBridge(members: Partial<HostBridge>): void {
  Object.assign(platform, members);
}

export function isDesktop(): boolean {
  return platform.kind === 'desktop';
}

/** Resolves once `listen` has set up, then removes; safe to call before that. */
function subscription(ready: Promise<Unsubscribe>): Unsubscribe {
  return () => {
    void ready.then((unlisten) => unlisten());
  };
}

export function onIncomingFiles(callback: (batch: IncomingBatch) => void): Unsubscribe {
  let stopped = false;
  let chain: Promise<void> = Promise.resolve();
  // Every event queues one drain behind the previous one; a drain that comes
  // up after unsubscribing does nothing. A drain already running finishes and
  // delivers what it took: the host has handed those files over for good.
  const step = () => {
    chain = chain.then(() => (stopped ? undefined : drainIncoming(callback))).catch(() => undefined);
  };
  const ready = listen(incomingEvent, step);
  // Files queued before the page listened (the command line's) come now.
  step();
  const unsubscribe = subscription(ready);
  return () => {
    stopped = true;
    unsubscribe();
  };
}

export const watch: WatchBridge = {
  get: () => invoke<WatchedFolder>('watch_get'),
  async choose() {
    const path = await pickFolder(watchFolderTitle);
    if (path === null) return invoke<WatchedFolder>('watch_get');
    return invoke<WatchedFolder>('watch_set', { path });
  },
  async stop() {
    await invoke('watch_set', { path: null });
  },
};

/** The name as the host may take it: anything but A-Z a-z 0-9 . _ space - becomes "_". */
export function exportFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9._ -]/gu, '_');
}

/** Hands an export to the host, which asks where to save it; resolves before the user has chosen. */
export async function saveFile(name: string, bytes: Uint8Array, _mime: string): Promise<void> {
  await invoke('save_export', bytes, { 'x-file-name': exportFileName(name) });
}

export function onLoadDemo(callback: () => void): Unsubscribe {
  return subscription(listen(loadDemoEvent, () => callback()));
}

/** The members the bootstrap installs in the desktop program. */
export function desktopMembers(): HostBridge {
  return {
    kind: 'desktop',
    onIncomingFiles,
    watch,
    saveFile,
    openFiles: async () => {
      await invoke('open_files_dialog');
    },
    importFolder: async () => {
      await invoke('import_folder_dialog');
    },
    onLoadDemo,
  };
}
