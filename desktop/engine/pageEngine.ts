// The engine on the page's thread, for a page that cannot make a worker: the
// same handlers and server as the worker, over the page's own core instance.
import type { EngineTransport } from './protocol';
import { loadHandlers } from './handlers';
import { createServer } from './server';

export function pageTransport(): EngineTransport {
  const server = createServer(loadHandlers());
  let stopped = false;
  return {
    send(request, _transfer, onProgress) {
      if (stopped) return Promise.reject(new Error('The engine was stopped.'));
      return server.receive(request, onProgress).then((answer) => answer.response);
    },
    terminate() {
      stopped = true;
    },
  };
}
