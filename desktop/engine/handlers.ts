// The engine's commands over the core instance of this thread.
import { loadCore } from '../core/load';
import { bankExport, bankHandlers } from './bank';
import type { BankScope } from './bank';
import type { ExportRequest } from './protocol';
import type { Handlers } from './server';

function notBuilt(name: string): never {
  throw new Error(`The engine command ${name} is not built yet.`);
}

/** The handlers, once this thread's core has loaded. */
export async function loadHandlers(): Promise<Handlers> {
  await loadCore();
  // The scope of the last analysis and the Redactor seeded with it, set by
  // `analyze` (and `setMasking`); none before the first.
  const current: BankScope | null = null;
  const currentScope = () => current;
  const exporters: { [K in ExportRequest['kind']]: (request: Extract<ExportRequest, { kind: K }>) => unknown } = {
    rawX12: () => notBuilt('exportFile rawX12'),
    depositCsv: (request) => bankExport(request, currentScope),
    iif: (request) => bankExport(request, currentScope),
  };
  return {
    ...bankHandlers(currentScope),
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
    exportFile: (request) => (exporters[request.kind] as (r: ExportRequest) => ReturnType<typeof bankExport>)(request),
  };
}
