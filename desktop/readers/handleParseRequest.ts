// The parse worker's handling of one request, apart from the worker global so
// that tests can run it in the same realm as the page module.
import type { ParseReply, ParseRequest } from '../core/types';
import type { FileReader } from './parseFiles';

export function handleParseRequest(
  request: ParseRequest,
  reader: FileReader,
  now: () => number = () => performance.now(),
): ParseReply {
  const started = now();
  const entries = reader.parseFiles(request.files);
  return { id: request.id, entries, ms: Math.round(now() - started) };
}

/** A reply for a request the worker cannot read at all (its core failed to load). */
export function failedReply(request: ParseRequest, message: string): ParseReply {
  return {
    id: request.id,
    entries: request.files.map((f) => ({ type: 'error', name: f.name, message: `Parse failed: ${message}` })),
    ms: 0,
  };
}

/** The buffers of a request, to hand over to the worker instead of copying them. */
export function transferList(request: ParseRequest): ArrayBuffer[] {
  const seen = new Set<ArrayBuffer>();
  for (const f of request.files) {
    const buffer = f.buffer instanceof Uint8Array ? f.buffer.buffer : f.buffer;
    if (buffer instanceof ArrayBuffer) seen.add(buffer);
  }
  return [...seen];
}
