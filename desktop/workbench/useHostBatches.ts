// Files the host hands over (opened from the file manager, found in a
// watched folder): each batch is taken in like a drop, and a notice names it
// for a few seconds.
import { useEffect, useState } from 'react';

import type { HostBridge, IncomingBatch } from '../bridge';
import { incomingNoticeText } from './derive';
import { useLatest, type Update } from './wiring';

/** How long the notice of a host batch stays up. */
export const noticeMs = 8000;

export function useHostBatches(
  bridge: HostBridge,
  update: Update,
  ingestFiles: (files: File[]) => Promise<void>,
  incomingNotice: string | null,
): void {
  // Subscribed once: the batch goes to the intake of the latest render.
  const latestIngest = useLatest(ingestFiles);
  // Counts the batches, so that each new one shows its notice for the whole time.
  const [noticeSerial, setNoticeSerial] = useState(0);
  useEffect(() => {
    const onBatch = (batch: IncomingBatch) => {
      void latestIngest()(batch.files);
      update((s) => ({ ...s, incomingNotice: incomingNoticeText(batch) }));
      setNoticeSerial((n) => n + 1);
    };
    return bridge.onIncomingFiles?.(onBatch);
  }, [bridge, update, latestIngest]);
  useEffect(() => {
    if (incomingNotice === null) return undefined;
    const timer = setTimeout(() => update((s) => ({ ...s, incomingNotice: null })), noticeMs);
    return () => clearTimeout(timer);
  }, [incomingNotice, noticeSerial, update]);
}
