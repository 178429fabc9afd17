// The engine worker: one core instance that owns the loaded files, the
// scope, the analysis, the Redactor and the writers. The listener is made at
// once and requests wait in the server's queue until the core has loaded, so
// none is lost; if the core cannot load, every request is answered with why.
// Until the first files come, the worker gets its code and memory ready for
// them.
import { loadHandlers } from './handlers';
import type { EngineScope } from './server';
import { serveEngine } from './server';
import { warmHeapBytes } from './warmUp';

// The browser's rough figure of the machine's memory, in GiB, where it tells one.
const deviceMemory = (self.navigator as Navigator & { deviceMemory?: number }).deviceMemory;
serveEngine(self as unknown as EngineScope, loadHandlers(undefined, { heapBytes: warmHeapBytes(deviceMemory) }));
