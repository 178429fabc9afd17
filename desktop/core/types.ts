// The page's data model. Each area keeps its records in core/types/<area>.ts;
// this file only gathers them, so callers import every type from one place.
export * from './types/readers';
export * from './types/remit';
export * from './types/parse';
export * from './types/engine';
export * from './types/codes';
export * from './types/workspace';
export * from './types/bank';
