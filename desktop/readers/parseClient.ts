// The page's side of the parse worker.
import type { ParseReply, ParseRequest } from '../core/types';
import { transferList } from './handleParseRequest';

/** Makes the parse worker; null when this page cannot make one. */
export function startParseWorker(): Worker | null {
  try {
    return new Worker(new URL('./parse.worker.ts', import.meta.url), { type: 'module', name: 'parse' });
  } catch {
    return null;
  }
}

/** Sends a request; its buffers move to the worker and are not usable afterwards. */
export function postParseRequest(worker: Worker, request: ParseRequest): void {
  worker.postMessage(request, transferList(request));
}

export type { ParseReply };
