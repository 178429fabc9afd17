// The guided walkthrough's steps and the small rules around them: marking a
// step, when the walkthrough counts as complete, the claim step 2 opens and
// the page address without its "demo" parameter.
import type { AnalysisId, Engine } from '../engine';

export interface DemoStep {
  n: number;
  title: string;
  body: string;
}

export const demoSteps: readonly DemoStep[] = [
  {
    n: 1,
    title: 'EFT & PLB tie-out',
    body: 'See Northwind ΣCLP04 $1,739.20 − WO $45.60 − FB $25.00 = BPR02 $1,668.60',
  },
  {
    n: 2,
    title: 'Flagged anomaly & raw X12',
    body: 'Inspect a suspected downcode / underpayment alongside its raw X12 segments',
  },
  {
    n: 3,
    title: 'Download 6-tab Excel',
    body: 'Export Summary, Claims, ServiceLines, CAS, PLB & Recovery_Queue locally',
  },
];

export interface DemoProgress {
  demoStep: number;
  demoDone: number[];
}

/** Makes `n` the current step and counts it done (once). */
export function markStep<S extends DemoProgress>(s: S, n: number): S {
  return { ...s, demoStep: n, demoDone: s.demoDone.includes(n) ? s.demoDone : [...s.demoDone, n] };
}

/** The last step done, or every step done, completes the walkthrough. */
export function walkthroughComplete(done: readonly number[]): boolean {
  return done.includes(3) || demoSteps.every((step) => done.includes(step.n));
}

/** The address without its "demo" query parameter; null when it has none. */
export function withoutDemoParam(href: string): string | null {
  const url = new URL(href);
  if (!url.searchParams.has('demo')) return null;
  url.searchParams.delete('demo');
  return url.toString();
}

const flaggedTypes = new Set(['downcode', 'underpayment']);
const pageSize = 200;

/**
 * The claim of the first queue item (in queue order) that is a downcode or
 * an underpayment; failing that, the claim of the first item that has one;
 * null when no item has a claim.
 */
export async function flaggedClaimId(engine: Engine, analysisId: AnalysisId): Promise<string | null> {
  let fallback: string | null = null;
  for (let offset = 0; ; offset += pageSize) {
    const page = await engine.call('queuePage', {
      analysisId,
      filter: { type: 'all', payer: 'all', status: 'all', search: '' },
      states: {},
      offset,
      limit: pageSize,
    });
    for (const row of page.rows) {
      if (!row.claimId) continue;
      if (flaggedTypes.has(row.type)) return row.claimId;
      fallback ??= row.claimId;
    }
    if (page.rows.length === 0 || offset + page.rows.length >= page.total) return fallback;
  }
}
