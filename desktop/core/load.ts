// Loads the WebAssembly core. Every realm (the page, each worker) holds one
// instance of its own; the wrappers use the instance of the realm they run in.
import { nextTask } from './nextTask';
import type { CoreModule, CoreModuleOptions } from './module';

let loading: Promise<CoreModule> | undefined;
let loaded: CoreModule | undefined;
let compiled: WebAssembly.Module | null = null;

type Instantiate = (
  source: BufferSource,
  imports?: WebAssembly.Imports,
) => Promise<WebAssembly.WebAssemblyInstantiatedSource>;

// The module glue compiles the inlined binary with WebAssembly.instantiate and
// keeps only the instance. While it loads, the compiled module is noted as it
// passes, so another realm can instantiate it without decoding and compiling
// the binary again.
function keepingModule<T>(start: () => Promise<T>): Promise<T> {
  const namespace = WebAssembly as unknown as { instantiate: Instantiate };
  const original = namespace.instantiate;
  const noting: Instantiate = (source, imports) => {
    const result = original.call(WebAssembly, source, imports);
    if (!(source instanceof WebAssembly.Module))
      result.then(
        (made) => (compiled = made.module),
        () => undefined,
      );
    return result;
  };
  namespace.instantiate = noting;
  const restore = () => {
    if (namespace.instantiate === noting) namespace.instantiate = original;
  };
  return start().finally(restore);
}

/** Loads the core once; later calls return the same instance. */
export function loadCore(options?: CoreModuleOptions): Promise<CoreModule> {
  if (!loading) {
    // The module glue (with the inlined binary, about 3 MB of script) is its
    // own chunk, read when the core is first asked for rather than with the
    // page's script. Given a way to instantiate, the glue needs no binary of
    // its own and comes without it.
    const glue = options?.instantiateWasm
      ? import('./build/quorvial-core.mjs?glue')
      : import('./build/quorvial-core.mjs');
    const start = () => glue.then(({ default: createCore }) => createCore(options ?? {}));
    loading = (options?.instantiateWasm ? start() : keepingModule(start)).then(
      (created) => {
        const module = created as CoreModule;
        loaded = module;
        return module;
      },
      (error: unknown) => {
        // Let a later call try again instead of caching the failure.
        loading = undefined;
        throw error instanceof Error ? error : new Error(`The core could not be loaded: ${String(error)}`);
      },
    );
  }
  return loading;
}

/** The loaded core; the page awaits loadCore before its first render. */
export function coreModule(): CoreModule {
  if (!loaded) throw new Error('The core is not loaded yet.');
  return loaded;
}

export function isCoreLoaded(): boolean {
  return loaded !== undefined;
}

/** This realm's compiled core, once loaded from its own binary (null before, or when it was given one). */
export function compiledCore(): WebAssembly.Module | null {
  return loaded ? compiled : null;
}

/**
 * Loads this realm's core from a module another realm compiled: the
 * instantiation is asynchronous and nothing is decoded or compiled here. When
 * it fails, the load is forgotten, so `loadCore()` can still load the core's
 * own binary.
 */
export function loadCoreFrom(module: WebAssembly.Module): Promise<CoreModule> {
  if (loading) return loading;
  let fail: (error: unknown) => void = () => undefined;
  // The glue waits on `receive` alone, so a failed instantiation ends the load here.
  const failure = new Promise<never>((_, reject) => (fail = reject));
  const load = loadCore({
    instantiateWasm: (imports, receive) => {
      // Instantiated in a task after the glue's set-up: the instance's
      // start (the core's static data) is then a task of its own.
      nextTask()
        .then(() => WebAssembly.instantiate(module, imports))
        .then((instance) => {
          // A module that is not this core's fails here, on its missing exports.
          try {
            receive(instance, module);
          } catch (error) {
            fail(error);
          }
        }, fail);
      return {};
    },
  });
  const settled = Promise.race([load, failure]).catch((error: unknown) => {
    if (loading === settled || loading === load) loading = undefined;
    throw error instanceof Error ? error : new Error(`The core could not be loaded: ${String(error)}`);
  });
  loading = settled;
  return settled;
}
