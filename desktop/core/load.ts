// Loads the WebAssembly core. Every realm (the page, each worker) holds one
// instance of its own; the wrappers use the instance of the realm they run in.
import createCore from './build/quorvial-core.mjs';
import type { CoreModule, CoreModuleOptions } from './module';

let loading: Promise<CoreModule> | undefined;
let loaded: CoreModule | undefined;

/** Loads the core once; later calls return the same instance. */
export function loadCore(options?: CoreModuleOptions): Promise<CoreModule> {
  if (!loading) {
    loading = createCore(options ?? {}).then(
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
