// The engine worker: one core instance that owns the loaded files, the
// scope, the analysis, the Redactor and the writers. The listener is made at
// once and requests wait in the server's queue until the core has loaded, so
// none is lost; if the core cannot load, every request is answered with why.
import type { EngineRequest } from './protocol';
import { loadHandlers } from './handlers';
import { createServer } from './server';

const server = createServer(loadHandlers());

self.addEventListener('message', (event: MessageEvent<EngineRequest>) => {
  void server.receive(event.data).then(({ response, transfer }) => self.postMessage(response, { transfer }));
});
