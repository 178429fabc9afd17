import { useEffect, useState } from 'react';

import { countNetwork, networkText, type NetworkCount, type ResourceEntry } from './networkCount';

const zero: NetworkCount = { requests: 0, bytes: 0 };

/** Requests the page made since the files loaded, from the browser's resource timing. */
export function NetworkBadge({ since }: { since: number | null }) {
  const [count, setCount] = useState<{ since: number | null; value: NetworkCount }>({ since, value: zero });

  useEffect(() => {
    if (since === null || typeof PerformanceObserver === 'undefined') return undefined;
    const entries: ResourceEntry[] = [];
    let observer: PerformanceObserver;
    try {
      observer = new PerformanceObserver((list) => {
        entries.push(...(list.getEntries() as PerformanceResourceTiming[]));
        setCount({ since, value: countNetwork(entries, since) });
      });
      // Buffered: the entries recorded before the observer started count too.
      observer.observe({ type: 'resource', buffered: true });
    } catch {
      return undefined;
    }
    return () => observer.disconnect();
  }, [since]);

  if (since === null) return null;
  // A new moment starts again from zero until the observer reports.
  const value = count.since === since ? count.value : zero;
  return (
    <span
      data-slot="network-badge"
      className="hidden text-xs text-muted sm:inline"
      title="Requests made by this page since your files loaded (Resource Timing API). None of them carry file data."
    >
      {networkText(value)}
    </span>
  );
}
