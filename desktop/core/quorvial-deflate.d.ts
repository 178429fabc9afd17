// The deflate workers' module emscripten writes (core/zip/wasm/): a factory
// resolving to the module's object. deflate.ts gives it its type.
declare module '*/quorvial-deflate.mjs' {
  const createDeflate: (options?: object) => Promise<unknown>;
  export default createDeflate;
}
