// The queue, the claims list and the drawer over the real engine worker and
// a large corpus, for bench/views.mjs: `window.benchLoad(urls)` reads and
// analyses the files, then `window.benchShow(view)` mounts a view.
import '../../styles.css';

import { createRoot } from 'react-dom/client';
import { useState } from 'react';

import { loadCore } from '../../core';
import { type AnalysisHead, createEngine, EngineProvider, type FileHandle } from '../../engine';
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
  await loadCore();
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

window.benchShow = (view) => root.render(<Bench key={view} view={view} />);
