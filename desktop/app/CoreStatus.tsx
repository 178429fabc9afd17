// A stand-in for the workbench: shows that the core answers on the page and
// that the engine answers in its worker, with the same answers as the same
// engine on the page's thread.
import { useEffect, useState } from 'react';

import { platform } from '../bridge';
import { formatCents, parseCents, splitSegments } from '../core';
import type { Engine } from '../engine/client';
import { createEngine } from '../engine/client';
import { ReceivedFiles } from './ReceivedFiles';

const sample = 'ST*835*0001~BPR*I*1234.56*C~SE*3*0001~';

function describe(segments: number, cents: number): string {
  return `${segments} segments, ${formatCents(cents)}`;
}

// The sample data through an engine: read, analysed, a page of the queue and
// one claim's detail, as text to compare.
async function sampleAnswers(engine: Engine): Promise<{ text: string; summary: string }> {
  const today = '2026-12-16';
  const read = await engine.call('loadDemo', { today });
  const handles = (type: '835' | '837') => read.entries.flatMap((e) => (e.type === type ? [e.file.handle] : []));
  const { analysis } = await engine.call('analyze', {
    remits: handles('835'),
    submissions: handles('837'),
    acks: [],
    tin: '',
    includeUnknownTin: false,
    assignedFileWs: {},
    activeWsId: 'default',
    options: { today },
  });
  if (!analysis) throw new Error('the sample data gave no analysis');
  const queue = await engine.call('queuePage', {
    analysisId: analysis.analysisId,
    filter: { type: 'all', payer: 'all', status: 'open', search: '' },
    states: {},
    offset: 0,
    limit: 100,
  });
  const claims = await engine.call('claimsPage', {
    analysisId: analysis.analysisId,
    filter: { outcome: 'all', search: '' },
    offset: 0,
    limit: 1,
  });
  const claimId = claims.rows[0]?.claimId ?? '';
  const detail = await engine.call('claimDetail', { analysisId: analysis.analysisId, claimId });
  return {
    // The ids differ between engines only in the number of the analysis.
    text: JSON.stringify([read.entries, analysis.summary, queue.rows, claims.rows, detail]),
    summary: `${read.entries.length} sample files, ${analysis.itemCount} work items, ${claims.total} claims`,
  };
}

type Status = { state: 'waiting' } | { state: 'ok'; text: string } | { state: 'failed'; text: string };

function StatusLine({ label, status, id }: { label: string; status: Status; id: string }) {
  const tone = status.state === 'ok' ? 'text-ok' : status.state === 'failed' ? 'text-bad' : 'text-muted';
  return (
    <p data-testid={id} data-state={status.state} className="text-sm">
      <span className="font-medium">{label}:</span>{' '}
      <span className={tone}>{status.state === 'waiting' ? 'waiting…' : status.text}</span>
    </p>
  );
}

export function CoreStatus({ initialDemo }: { initialDemo: boolean }) {
  // The page awaited the core before rendering, so this runs at once.
  const [page] = useState<Status>(() => {
    try {
      return { state: 'ok', text: describe(splitSegments(sample).segments.length, parseCents('$1,234.56')) };
    } catch (error) {
      return { state: 'failed', text: String(error) };
    }
  });
  const [worker, setWorker] = useState<Status>({ state: 'waiting' });
  const [demo, setDemo] = useState(initialDemo);

  // The menu's "Load Sample Data" arrives here until the workbench loads it.
  useEffect(() => platform.onLoadDemo?.(() => setDemo(true)), []);

  useEffect(() => {
    const inWorker = createEngine();
    const onPage = createEngine({ worker: false });
    let current = true;
    Promise.all([sampleAnswers(inWorker), sampleAnswers(onPage)]).then(
      ([worker, page]) => {
        if (!current) return;
        if (inWorker.mode !== 'worker') setWorker({ state: 'failed', text: 'no worker could be made' });
        else if (worker.text !== page.text) setWorker({ state: 'failed', text: 'the worker and the page disagree' });
        else setWorker({ state: 'ok', text: worker.summary });
      },
      (error: unknown) => current && setWorker({ state: 'failed', text: String(error) }),
    );
    return () => {
      current = false;
      inWorker.terminate();
      onPage.terminate();
    };
  }, []);

  return (
    <main className="mx-auto max-w-[40rem] space-y-2 p-8">
      <h1 className="text-lg font-semibold">Quorvial</h1>
      <StatusLine id="core-page" label="Core on the page" status={page} />
      <StatusLine id="core-worker" label="Engine in its worker" status={worker} />
      {demo && (
        <p data-testid="demo-requested" className="text-sm text-muted">
          Sample data requested.
        </p>
      )}
      <ReceivedFiles subscribe={platform.onIncomingFiles} />
    </main>
  );
}
