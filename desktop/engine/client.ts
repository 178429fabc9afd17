// The page's side of the engine: one call per command of the map, answered
// by the engine worker, or by the same handlers on the page's thread when no
// worker can be made. Calls are answered in the order they were made.
//
// Supersede rule: a call made with `{ supersede: key }` makes every earlier
// call with the same key stale. A stale call rejects at once with a
// `SupersededError` (test with `isSuperseded`), its answer is dropped when it
// comes, and the engine skips it when it has not started it yet. Use one key
// per place that shows an answer ("queue page", "claim detail"), never for
// calls whose effect must happen (ingest, confirmCsv, forget).
import { keepCodeTables } from '../codes/tables';
import { loadCore, loadCoreFrom } from '../core/load';
import type { CoreModule } from '../core/module';
import type {
  CommandArgs,
  CommandName,
  CommandResult,
  EngineProgress,
  EngineRequest,
  EngineResponse,
  EngineTransport,
} from './protocol';

export type { EngineTransport } from './protocol';

export class SupersededError extends Error {
  constructor(command: string) {
    super(`The ${command} request was replaced by a newer one.`);
    this.name = 'SupersededError';
  }
}

export function isSuperseded(error: unknown): error is SupersededError {
  return error instanceof Error && error.name === 'SupersededError';
}

/** The engine's worker failed or could not be read: the engine is gone, not just one request. */
export class EngineStoppedError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'EngineStoppedError';
  }
}

export function isEngineStopped(error: unknown): error is EngineStoppedError {
  return error instanceof Error && error.name === 'EngineStoppedError';
}

export interface CallOptions {
  supersede?: string;
  /** Told the share done (0 to 1) as a long command reports it. */
  onProgress?: (share: number) => void;
}

export interface Engine {
  /** Where the engine runs: its own worker, or the page's thread. */
  readonly mode: 'worker' | 'page' | 'fake';
  call<K extends CommandName>(name: K, args: CommandArgs<K>, options?: CallOptions): Promise<CommandResult<K>>;
  /** Stops the engine; calls still waiting reject. */
  terminate(): void;
}

/** The buffers a request hands over instead of copying (the files of an intake). */
export function requestTransfer(request: EngineRequest): Transferable[] {
  if (request.command !== 'ingest') return [];
  const seen = new Set<ArrayBuffer>();
  for (const file of (request.args as CommandArgs<'ingest'>).files) {
    if (!('buffer' in file)) continue;
    const buffer = file.buffer instanceof Uint8Array ? file.buffer.buffer : file.buffer;
    if (buffer instanceof ArrayBuffer) seen.add(buffer);
  }
  return [...seen];
}

function errorFrom(response: Extract<EngineResponse, { ok: false }>, command: string): Error {
  if ('superseded' in response) return new SupersededError(command);
  const error = new Error(response.error.message);
  error.name = response.error.name;
  return error;
}

/** The call surface over any transport, with the supersede rule. */
export function engineOver(mode: Engine['mode'], transport: EngineTransport): Engine {
  let nextId = 1;
  let stopped = false;
  // The newest call of each supersede key, with the way to reject it.
  const newest = new Map<string, { id: number; reject: (error: Error) => void; command: string }>();

  return {
    mode,
    call<K extends CommandName>(name: K, args: CommandArgs<K>, options: CallOptions = {}) {
      if (stopped) return Promise.reject(new Error('The engine was stopped.'));
      const id = nextId++;
      const request: EngineRequest<K> = { id, command: name, args };
      const key = options.supersede;
      if (key !== undefined) request.supersede = key;
      return new Promise<CommandResult<K>>((resolve, reject) => {
        if (key !== undefined) {
          const older = newest.get(key);
          if (older) older.reject(new SupersededError(older.command));
          newest.set(key, { id, reject, command: name });
        }
        const settle = () => {
          if (key !== undefined && newest.get(key)?.id === id) newest.delete(key);
        };
        transport.send(request as EngineRequest, requestTransfer(request as EngineRequest), options.onProgress).then(
          (response) => {
            const current = key === undefined || newest.get(key)?.id === id;
            settle();
            if (!current) return; // already rejected as superseded
            if (response.ok) resolve(response.value as CommandResult<K>);
            else reject(errorFrom(response, name));
          },
          (error: unknown) => {
            settle();
            reject(error instanceof Error ? error : new Error(String(error)));
          },
        );
      });
    },
    terminate() {
      stopped = true;
      transport.terminate();
    },
  };
}

/** The engine worker as a transport; rejects every waiting call if the worker fails. */
export function workerTransport(worker: Worker): EngineTransport {
  const pending = new Map<
    number,
    {
      resolve: (r: EngineResponse) => void;
      reject: (e: Error) => void;
      command: CommandName;
      onProgress?: (share: number) => void;
    }
  >();
  let failure: Error | null = null;
  const failAll = (error: Error) => {
    failure = error;
    for (const waiting of pending.values()) waiting.reject(error);
    pending.clear();
  };
  worker.addEventListener('message', (event: MessageEvent<EngineResponse | EngineProgress>) => {
    const waiting = pending.get(event.data.id);
    if (!waiting) return;
    if ('progress' in event.data) {
      waiting.onProgress?.(event.data.progress);
      return;
    }
    pending.delete(event.data.id);
    waiting.resolve(event.data);
  });
  worker.addEventListener('error', (event: ErrorEvent) => {
    event.preventDefault();
    failAll(new EngineStoppedError(`The engine stopped: ${event.message || 'its worker failed.'}`));
  });
  worker.addEventListener('messageerror', () => {
    // The engine answers in order and its shared core first: while that answer
    // is awaited, an unreadable message is the compiled module, which this
    // page cannot take; the page then compiles its own and the engine goes on.
    for (const [id, waiting] of pending)
      if (waiting.command === 'shareCore') {
        pending.delete(id);
        waiting.reject(new Error('The engine could not share its core with the page.'));
        return;
      }
    failAll(new EngineStoppedError('The engine sent a message that could not be read.'));
  });
  return {
    send(request, transfer, onProgress) {
      if (failure) return Promise.reject(failure);
      return new Promise((resolve, reject) => {
        pending.set(request.id, { resolve, reject, command: request.command, onProgress });
        worker.postMessage(request, transfer);
      });
    },
    terminate() {
      worker.terminate();
      failAll(new Error('The engine was stopped.'));
    },
  };
}

/** The engine's worker, or null when this page cannot make one. */
export function startEngineWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module', name: 'engine' });
  } catch {
    return null;
  }
}

/**
 * The page's engine: in its worker, or on the page's thread (same handlers,
 * same answers) when no worker can be made. The page-thread handlers load
 * the page's own core instance on first use.
 */
export function createEngine(options: { worker?: boolean } = {}): Engine {
  const worker = options.worker === false ? null : startEngineWorker();
  if (worker) return engineOver('worker', workerTransport(worker));
  let local: Promise<EngineTransport> | null = null;
  const transport = (): Promise<EngineTransport> => {
    local ??= import('./pageEngine').then((m) => m.pageTransport());
    return local;
  };
  return engineOver('page', {
    send: (request, transfer, onProgress) => transport().then((t) => t.send(request, transfer, onProgress)),
    terminate: () => void local?.then((t) => t.terminate()),
  });
}

/**
 * Loads the page's own core instance (money formatting, the workspace model,
 * the code tables). Over a worker, the page instantiates the module the
 * worker already compiled, asynchronously, so its thread never decodes or
 * compiles the binary; it loads its own binary only when no module comes.
 * The code tables are asked of the engine meanwhile: building them is a
 * long call into the core, which the first claim or queue detail would
 * otherwise make on the page's thread.
 */
export async function loadPageCore(engine: Engine): Promise<CoreModule> {
  if (engine.mode === 'worker') {
    const sharing = engine.call('shareCore', {});
    // Asked second, so the engine answers it after the module.
    void engine.call('codeTables', {}).then(keepCodeTables, () => undefined);
    const shared = await sharing.then(
      (reply) => reply.module,
      () => null,
    );
    if (shared instanceof WebAssembly.Module) {
      try {
        return await loadCoreFrom(shared);
      } catch {
        // Fall through to the page's own binary.
      }
    }
  }
  return loadCore();
}
