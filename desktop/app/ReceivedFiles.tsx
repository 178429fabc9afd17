// Until the workbench takes files, the page lists what the host delivered:
// each batch with its source and the names of its files.
import { Fragment, useEffect, useState } from 'react';

import type { IncomingBatch, IncomingSource, Unsubscribe } from '../bridge';

export type Subscribe = (callback: (batch: IncomingBatch) => void) => Unsubscribe;

interface Received {
  id: number;
  source: IncomingSource;
  names: string[];
}

export function ReceivedFiles({ subscribe }: { subscribe: Subscribe | undefined }) {
  const [batches, setBatches] = useState<Received[]>([]);

  useEffect(() => {
    if (!subscribe) return undefined;
    let next = 0;
    return subscribe((batch) => {
      const received = { id: next++, source: batch.source, names: batch.files.map((file) => file.name) };
      setBatches((shown) => [...shown, received]);
    });
  }, [subscribe]);

  if (batches.length === 0) return null;
  return (
    <section data-testid="received-files" className="text-sm">
      <h2 className="font-medium">Received files</h2>
      <ul>
        {batches.map((batch) => (
          <li key={batch.id} data-testid="received-batch" data-source={batch.source}>
            <span className="text-muted">{batch.source}:</span>{' '}
            {batch.names.map((name, index) => (
              <Fragment key={index}>
                {index > 0 && ', '}
                <span data-testid="received-file">{name}</span>
              </Fragment>
            ))}
          </li>
        ))}
      </ul>
    </section>
  );
}
