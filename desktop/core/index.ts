// The page's one door to the WebAssembly core, for the page and for the
// engine worker (desktop/engine/), which holds the one instance that keeps
// the loaded files.
export { loadCore, coreModule, isCoreLoaded } from './load';
export * from './bindings';
export * from './remit';
export * from './dispatch';
export * from './csvImport';
export * from './engine';
export * from './demo';
export * from './workspace';
export * from './bank';
export type { CoreModule, CoreModuleOptions, FormatCentsOptions } from './module';
export type * from './types';
export { X12_FATAL_ERROR } from './types';
export * from './engineCore';
