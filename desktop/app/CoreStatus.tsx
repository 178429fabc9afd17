// A stand-in for the workbench: shows that the core answers on the page and
// in a worker.
import { useEffect, useState } from 'react';

import { platform } from '../bridge';
import { formatCents, parseCents, splitSegments } from '../core';
import { startCoreWorker } from '../core/workerClient';
import { ReceivedFiles } from './ReceivedFiles';

const sample = 'ST*835*0001~BPR*I*1234.56*C~SE*3*0001~';

function describe(segments: number, cents: number): string {
  return `${segments} segments, ${formatCents(cents)}`;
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
    const core = startCoreWorker();
    let current = true;
    Promise.all([core.call('splitSegments', sample), core.call('parseCents', '$1,234.56')]).then(
      ([split, cents]) => current && setWorker({ state: 'ok', text: describe(split.segments.length, cents) }),
      (error: unknown) => current && setWorker({ state: 'failed', text: String(error) }),
    );
    return () => {
      current = false;
      core.terminate();
    };
  }, []);

  return (
    <main className="mx-auto max-w-[40rem] space-y-2 p-8">
      <h1 className="text-lg font-semibold">Quorvial</h1>
      <StatusLine id="core-page" label="Core on the page" status={page} />
      <StatusLine id="core-worker" label="Core in a worker" status={worker} />
      {demo && (
        <p data-testid="demo-requested" className="text-sm text-muted">
          Sample data requested.
        </p>
      )}
      <ReceivedFiles subscribe={platform.onIncomingFiles} />
    </main>
  );
}
