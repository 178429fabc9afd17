// The page's side of the host bridge.
export {
  platform,
  installBridge,
  isDesktop,
  onIncomingFiles,
  watch,
  saveFile,
  exportFileName,
  onLoadDemo,
  desktopMembers,
  incomingEvent,
  loadDemoEvent,
  type HostBridge,
  type IncomingBatch,
  type IncomingFile,
  type IncomingSource,
  type WatchBridge,
  type WatchedFolder,
  type Unsubscribe,
} from './bridge';
export { drainIncoming } from './drain';
export { saveOutputFile } from './save';
export { shortenPath } from './paths';
export { WatchFolderControl } from './WatchFolderControl';
