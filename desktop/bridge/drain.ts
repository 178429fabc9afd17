import type { IncomingBatch, IncomingFile, IncomingSource } from './incoming';
import { invoke } from './shell';

const sources: IncomingSource[] = ['open', 'watch'];

/**
 * Takes everything waiting in the host's queue and reads it, one file at a
 * time: first the files the user opened, then the watched folder's, each as
 * one batch in queue order. A file that cannot be read is left out; a
 * source with nothing readable gets no batch.
 */
export async function drainIncoming(callback: (batch: IncomingBatch) => void): Promise<void> {
  const records = await invoke<IncomingFile[] | null>('take_incoming');
  if (!Array.isArray(records) || records.length === 0) return;
  for (const source of sources) {
    const files: File[] = [];
    for (const record of records) {
      if (record.source !== source) continue;
      try {
        const bytes = await invoke<Uint8Array>('read_incoming', { path: record.path });
        files.push(new File([bytes as BlobPart], record.name));
      } catch {
        // Gone, changed or refused since it was queued: the rest still loads.
      }
    }
    if (files.length > 0) callback({ files, source });
  }
}
