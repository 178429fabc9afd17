// The page's one door to the WebAssembly core.
export { loadCore, coreModule, isCoreLoaded } from './load';
export * from './bindings';
export * from './dispatch';
export * from './csvImport';
export type { CoreModule, CoreModuleOptions, FormatCentsOptions } from './module';
export type * from './types';
export { X12_FATAL_ERROR } from './types';
export { startCoreWorker, type CoreWorker } from './workerClient';
