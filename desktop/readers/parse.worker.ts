// The parse worker: requests are answered one at a time in arrival order.
// The listener is registered at once and requests wait for the core, so none
// is lost while the core loads; if it cannot load, every request still gets a
// reply naming each file.
import { loadCore } from '../core/load';
import type { ParseRequest } from '../core/types';
import { failedReply, handleParseRequest } from './handleParseRequest';
import { createReader } from './parseFiles';

const reader = createReader();
const ready = loadCore();
let queue: Promise<unknown> = Promise.resolve();

self.addEventListener('message', (event: MessageEvent<ParseRequest>) => {
  const request = event.data;
  queue = queue
    .then(() => ready)
    .then(
      () => handleParseRequest(request, reader),
      (error: unknown) => failedReply(request, error instanceof Error ? error.message : String(error)),
    )
    .then((reply) => self.postMessage(reply));
});
