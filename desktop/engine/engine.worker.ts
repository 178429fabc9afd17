// The engine worker: one core instance that owns the loaded files, the
// scope, the analysis, the Redactor and the writers. The listener is made at
// once and requests wait in the server's queue until the core has loaded, so
// none is lost; if the core cannot load, every request is answered with why.
import { loadHandlers } from './handlers';
import type { EngineScope } from './server';
import { serveEngine } from './server';

serveEngine(self as unknown as EngineScope, loadHandlers());
