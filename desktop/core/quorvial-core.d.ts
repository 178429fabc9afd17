// The module emscripten writes (core/wasm/): a factory resolving to the
// object whose functions are the bindings. load.ts gives it its type.
declare module '*/quorvial-core.mjs' {
  const createCore: (options?: object) => Promise<unknown>;
  export default createCore;
}

// The same glue without its binary, for a realm that instantiates a module compiled elsewhere.
declare module '*/quorvial-core.mjs?glue' {
  const createCore: (options?: object) => Promise<unknown>;
  export default createCore;
}
