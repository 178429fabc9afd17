// The engine's commands over the core instance of this thread.
import { loadCore } from '../core/load';
import type { Handlers } from './server';

function notBuilt(name: string): never {
  throw new Error(`The engine command ${name} is not built yet.`);
}

/** The handlers, once this thread's core has loaded. */
export async function loadHandlers(): Promise<Handlers> {
  await loadCore();
  return {
    ingest: () => notBuilt('ingest'),
    loadDemo: () => notBuilt('loadDemo'),
    confirmCsv: () => notBuilt('confirmCsv'),
    forget: () => notBuilt('forget'),
    clear: () => notBuilt('clear'),
    analyze: () => notBuilt('analyze'),
    setMasking: () => notBuilt('setMasking'),
    tokens: () => notBuilt('tokens'),
    itemStats: () => notBuilt('itemStats'),
    queuePage: () => notBuilt('queuePage'),
    claimsPage: () => notBuilt('claimsPage'),
    claimDetail: () => notBuilt('claimDetail'),
    codeTables: () => notBuilt('codeTables'),
    exportFile: () => notBuilt('exportFile'),
    trends: () => notBuilt('trends'),
  };
}
