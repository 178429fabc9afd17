// The engine's page-side surface: the client, the command map and the hooks.
export {
  createEngine,
  EngineStoppedError,
  engineOver,
  isEngineStopped,
  isSuperseded,
  loadPageCore,
  SupersededError,
} from './client';
export type { CallOptions, Engine, EngineTransport } from './client';
export { EngineProvider, useEngine, useEngineQuery } from './react';
export type { EngineQuery } from './react';
export * from './protocol';
