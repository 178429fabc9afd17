// A module worker that answers calls of the core's wrappers. It loads its
// own instance of the core; requests wait until it is ready.
import * as bindings from './bindings';
import { loadCore } from './load';
import type { CoreRequest, CoreResponse } from './workerProtocol';

const ready = loadCore();

self.addEventListener('message', (event: MessageEvent<CoreRequest>) => {
  const { id, fn, args } = event.data;
  void ready
    .then(() => {
      const target = (bindings as unknown as Record<string, (...a: unknown[]) => unknown>)[fn];
      if (typeof target !== 'function') throw new Error(`Unknown core function: ${fn}`);
      return target(...args);
    })
    .then(
      (value): CoreResponse => ({ id, ok: true, value }),
      (error: unknown): CoreResponse => ({
        id,
        ok: false,
        error: {
          name: error instanceof Error ? error.name : 'Error',
          message: error instanceof Error ? error.message : String(error),
        },
      }),
    )
    .then((response) => self.postMessage(response));
});
