// The page's side of the core worker: call a wrapper by name and get its
// result as a promise. Errors keep their name (such as "X12FatalError").
import type * as bindings from './bindings';
import type { CoreFunctionName, CoreRequest, CoreResponse } from './workerProtocol';

type Fn<K extends CoreFunctionName> = (typeof bindings)[K];

export interface CoreWorker {
  call<K extends CoreFunctionName>(fn: K, ...args: Parameters<Fn<K>>): Promise<ReturnType<Fn<K>>>;
  terminate(): void;
}

export function startCoreWorker(): CoreWorker {
  const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module', name: 'core' });
  let nextId = 1;
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();

  worker.addEventListener('message', (event: MessageEvent<CoreResponse>) => {
    const response = event.data;
    const waiting = pending.get(response.id);
    if (!waiting) return;
    pending.delete(response.id);
    if (response.ok) {
      waiting.resolve(response.value);
    } else {
      const error = new Error(response.error.message);
      error.name = response.error.name;
      waiting.reject(error);
    }
  });
  worker.addEventListener('error', (event: ErrorEvent) => {
    const error = new Error(event.message || 'The core worker failed to start.');
    for (const waiting of pending.values()) waiting.reject(error);
    pending.clear();
  });

  return {
    call(fn, ...args) {
      const id = nextId++;
      const request: CoreRequest = { id, fn, args };
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
        worker.postMessage(request);
      });
    },
    terminate() {
      worker.terminate();
      const error = new Error('The core worker was stopped.');
      for (const waiting of pending.values()) waiting.reject(error);
      pending.clear();
    },
  };
}
