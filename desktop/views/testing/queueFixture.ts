// A small queue for view tests: rows as the engine would answer them, and a
// stand-in queuePage that filters them by the passed states and search.
import type { AnalysisHead, QueuePage, QueuePageArgs, QueueRow } from '../../engine';
import type { AnalysisSummary, MatchSummary, WorkItemType } from '../../core/types';
import { isOpen, statusOf } from '../queue/decisions';

export function queueRow(id: string, over: Partial<QueueRow> = {}): QueueRow {
  return {
    id,
    type: 'denial',
    payer: 'Northwind Health',
    procedure: '99213',
    serviceDate: '2026-11-02',
    billed: 15000,
    paid: 0,
    allowed: null,
    expected: 9800,
    recoverable: 9800,
    appealability: 0.85,
    deadline: '2026-12-30',
    daysLeft: 14,
    expired: false,
    urgency: 2,
    score: 1666000,
    codes: ['CO-16', 'N290'],
    claimId: `c-${id}`,
    ruleLabel: 'Commercial default',
    evidenceTier: 'contract',
    position: 0,
    key: `key-${id}`,
    status: 'todo',
    identifier: `PCN-${id}`,
    patient: 'DOE, J.',
    reason: `Denied line ${id}`,
    nextStep: 'Send the missing information.',
    ...over,
  };
}

export function queuePageOf(rows: QueueRow[]) {
  return (args: QueuePageArgs): QueuePage => {
    const { filter, states } = args;
    const q = filter.search.toLowerCase();
    const listed = rows.filter((row) => {
      const status = statusOf(states, row.key);
      if (filter.type !== 'all' && row.type !== filter.type) return false;
      if (filter.payer !== 'all' && row.payer !== filter.payer) return false;
      if (filter.status === 'open' ? !isOpen(status) : filter.status !== 'all' && filter.status !== status)
        return false;
      const line = `${row.identifier} ${row.procedure} ${row.codes.join(' ')} ${row.reason}`.toLowerCase();
      return q === '' || line.includes(q);
    });
    const page = listed.slice(args.offset, args.offset + args.limit);
    return {
      analysisId: args.analysisId,
      total: listed.length,
      offset: args.offset,
      rows: page.map((row, i) => ({ ...row, position: args.offset + i + 1, status: statusOf(states, row.key) })),
      listedRecoverable: listed.reduce((sum, row) => sum + row.recoverable, 0),
      recoveryTotals: { suspectedCents: 0, confirmedCents: 0, recoveredCents: 0, confirmedCount: 0, recoveredCount: 0 },
    };
  };
}

const types: WorkItemType[] = [
  'denial',
  'partial_denial',
  'underpayment',
  'downcode',
  'co45_zero',
  'ghost_ar',
  'front_end_reject',
  'plb',
  'cob_followup',
];

export function analysisHead(over: Partial<AnalysisHead> = {}): AnalysisHead {
  const summary = {
    files: 1,
    payments: 1,
    claims: 1,
    serviceLines: 0,
    billed: 0,
    paid: 0,
    plb: 0,
    deposits: 0,
    patientResp: 0,
    co45: 0,
    recoverable: 0,
    expiredAmount: 0,
    suspectedUnderpaid: 0,
    ghostCount: 0,
    ghostAmount: 0,
    frontEndRejects: 0,
    acksLoaded: 0,
    unbalancedPayments: 0,
    issues: 0,
    byClass: { reversal: 0, cob: 0, downcode: 0, co45_zero: 0, denial: 0, partial_denial: 0, underpayment: 0, paid: 0 },
  } satisfies AnalysisSummary;
  const matchSummary: MatchSummary = {
    exact: 0,
    lowConfidence: 0,
    multipleCandidates: 0,
    unmatchedRemits: 0,
    duplicateRemitPayments: 0,
    mpfsSkippedNon2026: 0,
  };
  return {
    analysisId: 1,
    summary,
    matchSummary,
    payers: [],
    systemicPatterns: [],
    promptPayCandidates: [],
    matchedSubmissions: 0,
    unmatchedRemitClaims: 0,
    baselines: [],
    itemCount: 0,
    lineCount: 0,
    itemsByType: types.map((type) => ({ type, count: 0, recoverable: 0 })),
    itemPayers: [],
    paymentWarnings: 0,
    ...over,
  };
}
