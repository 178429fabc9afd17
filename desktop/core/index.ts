// The page's one door to the WebAssembly core, for the page and for workers.
// The core worker's client is imported from './workerClient' on its own, so
// that a worker importing this file does not bundle a second worker.
export { loadCore, coreModule, isCoreLoaded } from './load';
export * from './bindings';
export * from './remit';
export * from './dispatch';
export * from './csvImport';
export * from './engine';
export * from './demo';
export * from './bank';
export type { CoreModule, CoreModuleOptions, FormatCentsOptions } from './module';
export type * from './types';
export { X12_FATAL_ERROR } from './types';
