// The queue, the claims list and the drawer over the real engine worker and
// a large corpus, for bench/views.mjs: `window.benchLoad(urls)` reads and
// analyses the files, then `window.benchShow(view)` mounts a view. For
// bench/exports.mjs, `window.benchExport(kind)` makes one toolbar export as
// the workbench asks the engine for it.
import '../../styles.css';

import { createRoot } from 'react-dom/client';
import { useState } from 'react';

import { type AnalysisHead, createEngine, EngineProvider, type FileHandle, loadPageCore } from '../../engine';
import { ClaimDrawer } from '../../views/ClaimDrawer';
import { ClaimsView } from '../../views/ClaimsView';
import { RecoveryQueueView } from '../../views/RecoveryQueueView';
import type { ItemStates, StatesUpdate } from '../../views/queue/decisions';

const engine = createEngine();
let analysis: AnalysisHead | null = null;

declare global {
  interface Window {
    benchLoad(urls: string[]): Promise<{ files: number; items: number; claims: number; ms: number }>;
    benchShow(view: 'queue' | 'claims'): void;
    /** Milliseconds the engine alone takes to answer a page of the list. */
    benchEngineOnly(view: 'queue' | 'claims', search: string): Promise<number>;
    /** The export's milliseconds (request to bytes on the page) and size. */
    benchExport(kind: 'workbook' | 'linesCsv'): Promise<{ ms: number; bytes: number; name: string }>;
  }
}

function Bench({ view }: { view: 'queue' | 'claims' }) {
  const [items, setItemsState] = useState<ItemStates>({});
  const setItems = (update: StatesUpdate) => setItemsState(update);
  const [claimId, setClaimId] = useState<string | null>(null);
  if (!analysis) return null;
  return (
    <EngineProvider engine={engine}>
      <main className="mx-auto max-w-[1600px] p-6">
        {view === 'queue' ? (
          <RecoveryQueueView analysis={analysis} items={items} setItems={setItems} onOpenClaim={setClaimId} />
        ) : (
          <ClaimsView analysis={analysis} onOpenClaim={setClaimId} />
        )}
        <ClaimDrawer claimId={claimId} analysisId={analysis.analysisId} onClose={() => setClaimId(null)} />
      </main>
    </EngineProvider>
  );
}

const root = createRoot(document.getElementById('root') as HTMLElement);

window.benchLoad = async (urls) => {
  await loadPageCore(engine);
  const started = performance.now();
  const remits: FileHandle[] = [];
  const submissions: FileHandle[] = [];
  const acks: FileHandle[] = [];
  // An intake reads at most 200 files.
  for (let i = 0; i < urls.length; i += 200) {
    const files = await Promise.all(
      urls.slice(i, i + 200).map(async (url) => ({
        name: url.slice(url.lastIndexOf('/') + 1),
        buffer: await (await fetch(url)).arrayBuffer(),
      })),
    );
    const reply = await engine.call('ingest', { files, counter: 'worker' });
    for (const entry of reply.entries) {
      if (entry.type === '835') remits.push(entry.file.handle);
      if (entry.type === '837') submissions.push(entry.file.handle);
      if (entry.type === 'ack') acks.push(entry.file.handle);
    }
  }
  const reply = await engine.call('analyze', {
    remits: remits.slice(0, 500),
    submissions,
    acks,
    tin: '',
    includeUnknownTin: false,
    assignedFileWs: {},
    activeWsId: 'default',
    options: {},
  });
  analysis = reply.analysis;
  return {
    files: remits.length + submissions.length,
    items: analysis?.itemCount ?? 0,
    claims: reply.scope.claims,
    ms: Math.round(performance.now() - started),
  };
};

window.benchEngineOnly = async (view, search) => {
  if (!analysis) return NaN;
  const started = performance.now();
  if (view === 'queue')
    await engine.call('queuePage', {
      analysisId: analysis.analysisId,
      filter: { type: 'all', payer: 'all', status: 'open', search },
      states: {},
      offset: 0,
      limit: 50,
    });
  else
    await engine.call('claimsPage', {
      analysisId: analysis.analysisId,
      filter: { outcome: 'all', search },
      offset: 0,
      limit: 200,
    });
  return performance.now() - started;
};

window.benchExport = async (kind) => {
  if (!analysis) throw new Error('nothing is loaded');
  const started = performance.now();
  const file = await engine.call('exportFile', {
    kind,
    analysisId: analysis.analysisId,
    now: new Date().toISOString(),
  });
  return { ms: performance.now() - started, bytes: file.bytes.byteLength, name: file.name };
};

window.benchShow = (view) => root.render(<Bench key={view} view={view} />);
