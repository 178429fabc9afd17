// The recovery views on their own, over a fake engine with a made-up
// practice, for looking at them in a browser: ?view=dashboard|queue|claims|
// drawer|codes&scheme=light|dark.
import '../../styles.css';

import { createRoot } from 'react-dom/client';
import { useState } from 'react';

import { CodeLibraryView } from '../../codes/CodeLibraryView';
import { loadCore } from '../../core';
import { EngineProvider } from '../../engine';
import { createFakeEngine } from '../../engine/testing/fakeEngine';
import { ClaimDrawer } from '../../views/ClaimDrawer';
import { ClaimsView } from '../../views/ClaimsView';
import { DashboardView } from '../../views/DashboardView';
import { RecoveryQueueView } from '../../views/RecoveryQueueView';
import type { ItemStates, StatesUpdate } from '../../views/queue/decisions';
import { queuePageOf } from '../../views/testing/queueFixture';
import { claimDetail, claimRows, head, queueRows, workspaces } from './practice';

const params = new URLSearchParams(location.search);
const view = params.get('view') ?? 'dashboard';
const scheme = params.get('scheme');
if (scheme) document.querySelector('meta[name="color-scheme"]')?.setAttribute('content', scheme);

const engine = createFakeEngine({
  queuePage: queuePageOf(queueRows),
  claimsPage: (args) => {
    const q = args.filter.search.toLowerCase();
    const listed = claimRows.filter(
      (row) =>
        (args.filter.outcome === 'all' || row.outcomes.includes(args.filter.outcome)) &&
        `${row.pcn} ${row.patient} ${row.payer} ${row.procedures.join(' ')}`.toLowerCase().includes(q),
    );
    return {
      analysisId: 1,
      total: listed.length,
      offset: args.offset,
      rows: listed.slice(args.offset, args.offset + args.limit),
    };
  },
  claimDetail: (args) => (args.claimId === claimDetail.claimId ? claimDetail : null),
  itemStats: () => ({
    openCount: 38,
    recoveryTotals: {
      suspectedCents: 1843250,
      confirmedCents: 412000,
      recoveredCents: 96500,
      confirmedCount: 6,
      recoveredCount: 2,
    },
    deadlineAlert: { due: 7, critical: 3, atRisk: 562040 },
  }),
});

function Harness() {
  const [items, setItemsState] = useState<ItemStates>({
    'key-3': { status: 'appealed', note: 'Sent 11/30', updatedAt: '' },
  });
  const setItems = (update: StatesUpdate) => setItemsState(update);
  const [claimId, setClaimId] = useState<string | null>(view === 'drawer' ? claimDetail.claimId : null);
  return (
    <EngineProvider engine={engine}>
      <main className="mx-auto max-w-[1600px] p-6">
        {view === 'dashboard' && (
          <DashboardView
            analysis={head}
            items={items}
            workspaces={workspaces}
            activeWorkspaceId="default"
            onGo={() => {}}
            onExportIcs={() => {}}
            onFilterQueue={() => {}}
            onAddWorkspace={() => {}}
            onSelectWorkspace={() => {}}
            onRemoveWorkspace={() => {}}
          />
        )}
        {view === 'queue' && (
          <RecoveryQueueView analysis={head} items={items} setItems={setItems} onOpenClaim={setClaimId} />
        )}
        {(view === 'claims' || view === 'drawer') && <ClaimsView analysis={head} onOpenClaim={setClaimId} />}
        {view === 'codes' && <CodeLibraryView />}
        <ClaimDrawer claimId={claimId} analysisId={1} onClose={() => setClaimId(null)} />
      </main>
    </EngineProvider>
  );
}

void loadCore().then(() => {
  const root = document.getElementById('root');
  if (root) createRoot(root).render(<Harness />);
});
