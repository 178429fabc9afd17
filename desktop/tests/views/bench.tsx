// The queue, the claims list and the drawer over the real engine worker and
// a large corpus, for bench/views.mjs: `window.benchLoad(urls)` reads and
// analyses the files, then `window.benchShow(view)` mounts a view (the
// payments view over a statement with a deposit for most payments). For
// bench/exports.mjs, `window.benchExport(kind)` makes one toolbar export as
// the workbench asks the engine for it.
import '../../styles.css';

import { createRoot } from 'react-dom/client';
import { useState } from 'react';

import { PaymentsView } from '../../bank/PaymentsView';
import type { BankDeposit } from '../../core';
import type { ExportRequest } from '../../engine/protocol';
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
    benchShow(view: BenchView): void;
    /** Milliseconds the engine alone takes to answer a page of the list. */
    benchEngineOnly(view: 'queue' | 'claims', search: string): Promise<number>;
    /** Milliseconds the engine takes to answer 20 payment cards with their matches, `where` (0 to 1) down the list. */
    benchPaymentsPage(where: number): Promise<number>;
    /** The export's milliseconds (request to bytes on the page) and size. */
    benchExport(kind: BenchExport): Promise<{ ms: number; bytes: number; name: string }>;
  }
}

type BenchView = 'queue' | 'claims' | 'payments';
type BenchExport = 'workbook' | 'linesCsv' | 'monthlyReport' | 'rawX12' | 'depositCsv' | 'iif' | 'deadlines';

// Deposits for nine payments in ten: by trace, or by amount and date.
async function benchDeposits(analysisId: number): Promise<BankDeposit[]> {
  const { rows } = await engine.call('paymentsPage', { analysisId, tieOutId: null, offset: 0, limit: 1e9 });
  return rows
    .filter((_, i) => i % 10 !== 9)
    .map((card, i) => ({
      id: `bcsv:${i}`,
      source: 'CSV',
      fileName: 'bank.csv',
      date: card.paymentDate,
      amount: Math.max(1, card.netAmount),
      trace: i % 3 === 0 ? '' : card.trace,
      description: 'ERA',
    }));
}
let deposits: BankDeposit[] = [];

function Bench({ view }: { view: BenchView }) {
  const [items, setItemsState] = useState<ItemStates>({});
  const setItems = (update: StatesUpdate) => setItemsState(update);
  const [claimId, setClaimId] = useState<string | null>(null);
  const [shownDeposits, setDeposits] = useState(deposits);
  if (!analysis) return null;
  if (view === 'payments')
    return (
      <EngineProvider engine={engine}>
        <main className="mx-auto max-w-[1600px] p-6">
          <PaymentsView
            analysisId={analysis.analysisId}
            masked={false}
            redactorVersion={0}
            deposits={shownDeposits}
            setDeposits={setDeposits}
            workspaceId="default"
            workspaceName="Default Workspace"
            addDeposits={(_target, read) => {
              setDeposits((current) => [...current, ...read]);
              return true;
            }}
            promptPayCandidates={analysis.promptPayCandidates}
          />
        </main>
      </EngineProvider>
    );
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
  deposits = analysis ? await benchDeposits(analysis.analysisId) : [];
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

let benchTieOut: { analysisId: number; tieOutId: number; total: number } | null = null;
window.benchPaymentsPage = async (where) => {
  if (!analysis) return NaN;
  const analysisId = analysis.analysisId;
  if (benchTieOut?.analysisId !== analysisId) {
    const tie = await engine.call('tieOut', { analysisId, deposits });
    const { total } = await engine.call('paymentsPage', { analysisId, tieOutId: null, offset: 0, limit: 0 });
    benchTieOut = { analysisId, tieOutId: tie.tieOutId, total };
  }
  const offset = Math.max(0, Math.floor((benchTieOut.total - 20) * where));
  const started = performance.now();
  await engine.call('paymentsPage', { analysisId, tieOutId: benchTieOut.tieOutId, offset, limit: 20 });
  return performance.now() - started;
};

// The request the toolbar (or the payments view, after its tie-out) makes.
async function exportRequest(kind: BenchExport, analysisId: number): Promise<ExportRequest> {
  const now = new Date().toISOString();
  const today = now.slice(0, 10);
  switch (kind) {
    case 'workbook':
    case 'linesCsv':
      return { kind, analysisId, now };
    case 'monthlyReport':
      return { kind, analysisId, now, workspaceName: 'Default Workspace', tin: '', states: {} };
    case 'deadlines':
      return { kind, analysisId, now, states: {} };
    case 'depositCsv':
    case 'iif':
      await engine.call('tieOut', { analysisId, deposits });
      return { kind, today };
    case 'rawX12':
      return { kind, today };
  }
}

window.benchExport = async (kind) => {
  if (!analysis) throw new Error('nothing is loaded');
  const request = await exportRequest(kind, analysis.analysisId);
  const started = performance.now();
  const file = await engine.call('exportFile', request);
  return { ms: performance.now() - started, bytes: file.bytes.byteLength, name: file.name };
};

window.benchShow = (view) => root.render(<Bench key={view} view={view} />);
