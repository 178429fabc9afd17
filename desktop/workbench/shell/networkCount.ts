// What the page fetched since a moment: resource-timing entries from then
// on, leaving out blob: and data: addresses (they never leave the page).
export interface NetworkCount {
  requests: number;
  bytes: number;
}

export interface ResourceEntry {
  name: string;
  startTime: number;
  transferSize?: number;
}

export function countNetwork(entries: readonly ResourceEntry[], since: number): NetworkCount {
  let requests = 0;
  let bytes = 0;
  for (const entry of entries) {
    if (entry.startTime < since) continue;
    if (entry.name.startsWith('blob:') || entry.name.startsWith('data:')) continue;
    requests += 1;
    bytes += entry.transferSize ?? 0;
  }
  return { requests, bytes };
}

export function networkText({ requests, bytes }: NetworkCount): string {
  return `Network since load: ${requests} request${requests === 1 ? '' : 's'} · ${bytes} B`;
}
