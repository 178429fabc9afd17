// The dashboard: whether the deposits tie out, what the queue holds and
// what was confirmed or recovered, the deadlines about to pass, how well
// remittances matched, the recurring patterns, the totals by type, outcome
// and payer, and the client workspaces. It shows no patient identifiers.
import { AlertDialog } from 'radix-ui';
import { AlertTriangle, CalendarDays } from 'lucide-react';
import { type FormEvent, type ReactNode, useState } from 'react';

import type { Cents } from '../core/types';
import { type AnalysisHead, type ItemStats, useEngineQuery } from '../engine';
import {
  Badge,
  Button,
  Card,
  formatCount,
  KpiCard,
  kpiGrid,
  Money,
  buttonClasses,
  joinClasses,
} from '../workbench/kit';
import { useAfterFirstPaint } from './dashboard/afterPaint';
import { countHint, deadlineAlertLead, outcomeBars, suspectedHint, tieOut } from './dashboard/figures';
import { labelTables } from './labels';
import type { ItemStates } from './queue/decisions';

/** What the portfolio shows of a workspace. */
export interface PortfolioWorkspace {
  id: string;
  name: string;
  tin: string;
  items: Record<string, unknown>;
  feeSchedule: readonly unknown[];
  snapshots: readonly unknown[];
}

export interface DashboardViewProps {
  analysis: AnalysisHead;
  items: ItemStates;
  /**
   * The item figures under `items`, as the workbench has them (null until
   * they come); when not given, the dashboard asks for them itself.
   */
  stats?: ItemStats | null;
  workspaces: readonly PortfolioWorkspace[];
  activeWorkspaceId: string;
  onSelectWorkspace?: (id: string) => void;
  onAddWorkspace?: (name: string, tin: string) => void;
  onRemoveWorkspace?: (id: string) => void;
  onExportIcs?: () => void;
  /** Switches the workbench tab; the dashboard only ever opens the queue. */
  onGo?: (tab: 'queue') => void;
  onFilterQueue?: (search: string) => void;
}

const linkClasses =
  'inline-flex items-center gap-1 text-sm font-medium text-brand hover:underline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand rounded';
const inputClasses =
  'h-10 rounded-lg border border-line bg-card px-3 text-sm text-fg placeholder:text-muted/70 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand';

function SectionTitle({ children, action }: { children: ReactNode; action?: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 border-b border-line px-4 py-3">
      <h2 className="text-sm font-semibold">{children}</h2>
      {action}
    </div>
  );
}

function TieOutCard({ analysis }: { analysis: AnalysisHead }) {
  const card = tieOut(analysis.summary, analysis.matchSummary, analysis.paymentWarnings);
  return (
    <KpiCard
      data-slot="tie-out"
      label="Deposit tie-out (BPR02 = ΣCLP04 − ΣPLB)"
      value={card.value}
      tone={card.tone}
      hint={card.line}
    />
  );
}

function RemoveWorkspace({ name, onRemove }: { name: string; onRemove: () => void }) {
  return (
    <AlertDialog.Root>
      <AlertDialog.Trigger className={buttonClasses('ghost', 'sm', 'text-bad')}>Remove</AlertDialog.Trigger>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-40 bg-black/30" />
        <AlertDialog.Content className="fixed top-1/2 left-1/2 z-50 w-[min(28rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-xl border border-line bg-card p-5 shadow-xl">
          <AlertDialog.Title className="text-base font-semibold">Remove {name}?</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted">
            Its work-item decisions, fee schedule rates, export layouts and snapshots are removed with it.
          </AlertDialog.Description>
          <div className="mt-5 flex justify-end gap-2">
            <AlertDialog.Cancel className={buttonClasses('secondary', 'sm')}>Cancel</AlertDialog.Cancel>
            <AlertDialog.Action className={buttonClasses('danger', 'sm')} onClick={onRemove}>
              Remove
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

function Portfolio(props: DashboardViewProps) {
  const { workspaces, activeWorkspaceId, onAddWorkspace, onSelectWorkspace, onRemoveWorkspace } = props;
  const [name, setName] = useState('');
  const [tin, setTin] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!onAddWorkspace || name.trim() === '') return;
    onAddWorkspace(name.trim(), tin.trim());
    setName('');
    setTin('');
  };
  return (
    <Card data-slot="portfolio">
      <SectionTitle>Multi-client TIN portfolio</SectionTitle>
      <div className="space-y-3 p-4">
        <p className="text-sm text-muted">
          Each workspace isolates 835/837 reconciliation, fee schedules, bank tie-outs, and exports to a single client
          TIN.
        </p>
        {onAddWorkspace && (
          <form onSubmit={submit} className="flex flex-wrap gap-2">
            <input
              aria-label="Client practice name"
              value={name}
              onChange={(e) => setName(e.target.value)}
              placeholder="Client practice name (e.g. Cedarline PT)"
              className={joinClasses(inputClasses, 'min-w-[16rem] flex-1')}
            />
            <input
              aria-label="Billing TIN"
              value={tin}
              onChange={(e) => setTin(e.target.value)}
              placeholder="Billing TIN (optional)"
              className={joinClasses(inputClasses, 'w-60 font-mono')}
            />
            <Button type="submit" disabled={name.trim() === ''}>
              + Add client
            </Button>
          </form>
        )}
        <div className="overflow-x-auto">
          <table className="w-full text-sm">
            <thead className="text-left text-xs text-muted">
              <tr>
                {['Client workspace', 'TIN', 'Tracked items', 'Fee schedule rates', 'Snapshots'].map((h) => (
                  <th key={h} scope="col" className="py-2 pr-3 font-medium">
                    {h}
                  </th>
                ))}
                <th scope="col" className="py-2">
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {workspaces.map((ws) => {
                const active = ws.id === activeWorkspaceId;
                return (
                  <tr key={ws.id} className="border-t border-line" data-workspace-id={ws.id}>
                    <td className="py-2 pr-3">
                      <span className="font-medium">{ws.name}</span>
                      {active && (
                        <Badge tone="brand" className="ml-2">
                          Active
                        </Badge>
                      )}
                    </td>
                    <td className="py-2 pr-3 font-mono">{ws.tin === '' ? '—' : ws.tin}</td>
                    <td className="py-2 pr-3 tabular-nums">{formatCount(Object.keys(ws.items).length)}</td>
                    <td className="py-2 pr-3 tabular-nums">{formatCount(ws.feeSchedule.length)}</td>
                    <td className="py-2 pr-3 tabular-nums">{formatCount(ws.snapshots.length)}</td>
                    <td className="py-2 text-right whitespace-nowrap">
                      {!active && onSelectWorkspace && (
                        <Button variant="ghost" size="sm" onClick={() => onSelectWorkspace(ws.id)}>
                          Switch →
                        </Button>
                      )}
                      {workspaces.length > 1 && onRemoveWorkspace && (
                        <RemoveWorkspace name={ws.name} onRemove={() => onRemoveWorkspace(ws.id)} />
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      </div>
    </Card>
  );
}

export function DashboardView(props: DashboardViewProps) {
  const { analysis, items, stats, onGo, onExportIcs, onFilterQueue } = props;
  const labels = labelTables();
  const asked = useEngineQuery(
    'itemStats',
    stats === undefined ? { analysisId: analysis.analysisId, states: items } : null,
    [analysis.analysisId, items, stats === undefined],
  );
  const current = stats === undefined ? asked.data : stats;
  const totals = current?.recoveryTotals;
  const alert = current?.deadlineAlert;
  const lead = alert ? deadlineAlertLead(alert) : null;
  const critical = (alert?.critical ?? 0) > 0;
  const { summary, matchSummary: match } = analysis;
  const goQueue = onGo && (() => onGo('queue'));
  const openQueue = goQueue && (
    <button type="button" onClick={goQueue} className={linkClasses}>
      Open queue →
    </button>
  );
  const bars = outcomeBars(summary, labels.lineClassLabels);
  const tone = (cents: Cents, t: 'warn' | 'ok') => (cents > 0 ? t : undefined);
  // The key figures, totals and patterns fill the first screen; the tables
  // below them are drawn after it has been painted.
  const below = useAfterFirstPaint();

  return (
    <div data-slot="dashboard" className="space-y-4">
      <div className={joinClasses(kpiGrid, 'sm:grid-cols-2 xl:grid-cols-4')} data-slot="key-figures">
        <TieOutCard analysis={analysis} />
        <KpiCard
          label="Suspected / flagged (est.)"
          cents={totals?.suspectedCents ?? null}
          tone="brand"
          hint={suspectedHint(analysis.itemCount, summary.expiredAmount)}
        />
        <KpiCard
          label="Reviewer-confirmed variance"
          cents={totals?.confirmedCents ?? null}
          tone={totals ? tone(totals.confirmedCents, 'warn') : undefined}
          hint={totals && countHint(totals.confirmedCount, 'confirmed / in appeal')}
        />
        <KpiCard
          label="Actually recovered"
          cents={totals?.recoveredCents ?? null}
          tone={totals ? tone(totals.recoveredCents, 'ok') : undefined}
          hint={totals && countHint(totals.recoveredCount, 'marked recovered')}
        />
      </div>

      {alert && lead && (
        <div
          role="status"
          data-slot="deadline-alert"
          data-critical={critical}
          className={joinClasses(
            'flex flex-wrap items-center gap-3 rounded-xl border px-4 py-3 text-sm',
            critical ? 'border-bad/30 bg-bad-soft text-bad' : 'border-warn/30 bg-warn-soft text-warn',
          )}
        >
          <p className="min-w-0 flex-1">
            <strong>{lead}</strong> · <Money cents={alert.atRisk} /> at risk
          </p>
          <div className="flex flex-wrap gap-2">
            {goQueue && (
              <Button variant="secondary" size="sm" onClick={goQueue}>
                Review urgent queue →
              </Button>
            )}
            {onExportIcs && (
              <Button variant="secondary" size="sm" onClick={onExportIcs}>
                <CalendarDays aria-hidden className="size-4" />
                Export Deadlines .ics
              </Button>
            )}
          </div>
        </div>
      )}

      {(match.duplicateRemitPayments > 0 || match.multipleCandidates > 0 || match.lowConfidence > 0) && (
        <div className="flex flex-wrap gap-2" data-slot="match-quality">
          {match.duplicateRemitPayments > 0 && (
            <Badge tone="warn">
              ⚠ {formatCount(match.duplicateRemitPayments)} duplicate ERA payment(s) detected (same
              payer/trace/date/amount)
            </Badge>
          )}
          {match.multipleCandidates > 0 && (
            <Badge tone="warn">
              ⚠ {formatCount(match.multipleCandidates)} ambiguous 837↔835 match(es) with multiple candidates
            </Badge>
          )}
          {match.lowConfidence > 0 && (
            <Badge tone="brand">
              {formatCount(match.lowConfidence)} low-confidence 837↔835 match(es) (patient + DOS fallback)
            </Badge>
          )}
        </div>
      )}

      <div className={joinClasses(kpiGrid, 'sm:grid-cols-3 xl:grid-cols-6')} data-slot="totals">
        <KpiCard label="Total billed (ΣCLP03)" cents={summary.billed} />
        <KpiCard label="Paid on claims (ΣCLP04)" cents={summary.paid} />
        <KpiCard label="PLB offsets (ΣPLB)" cents={summary.plb} tone={summary.plb > 0 ? 'bad' : undefined} />
        <KpiCard label="Deposits (ΣBPR02)" cents={summary.deposits} tone="ok" />
        <KpiCard label="Patient responsibility" cents={summary.patientResp} />
        <KpiCard label="Contractual CO-45" cents={summary.co45} />
      </div>

      {analysis.systemicPatterns.length > 0 && (
        <Card className="border-warn/40" data-slot="patterns">
          <SectionTitle action={openQueue}>
            <span className="inline-flex items-center gap-2">
              <AlertTriangle aria-hidden className="size-4 text-warn" />
              Systemic denial &amp; downcoding patterns ({analysis.systemicPatterns.length})
            </span>
          </SectionTitle>
          <div className="space-y-3 p-4">
            <p className="text-sm text-muted">
              Grouped deterministically by Payer × CARC × Rendering NPI / CPT so you fix root causes once instead of
              working claims one by one.
            </p>
            <div className="grid gap-3 lg:grid-cols-2">
              {analysis.systemicPatterns.map((pattern) => (
                <div key={pattern.id} className="rounded-lg border border-line p-3" data-slot="pattern">
                  <div className="flex flex-wrap items-center gap-2">
                    <Badge tone="warn" className="font-mono">
                      {pattern.code}
                    </Badge>
                    {pattern.rarc !== undefined && <Badge className="font-mono">{pattern.rarc}</Badge>}
                    <span className="min-w-0 flex-1 truncate text-sm" title={pattern.payer}>
                      {pattern.payer}
                    </span>
                    <span className="font-mono text-sm font-bold text-brand">
                      {formatCount(pattern.count)} lines · <Money cents={pattern.totalImpact} />
                    </span>
                  </div>
                  <p className="mt-1.5 text-sm">
                    {pattern.dimension === 'rendering_npi' && (
                      <strong>Shared Rendering NPI {pattern.dimensionValue} · </strong>
                    )}
                    {pattern.dimension === 'cpt' && <>Shared CPT {pattern.dimensionValue} · </>}
                    {pattern.carcTitle}
                  </p>
                  <div className="mt-1.5 flex items-start justify-between gap-3">
                    <p className="text-xs text-muted">{pattern.hint}</p>
                    {onFilterQueue && (
                      <button
                        type="button"
                        className={joinClasses(linkClasses, 'shrink-0 text-xs')}
                        onClick={() => onFilterQueue(pattern.filterQuery)}
                      >
                        Filter queue →
                      </button>
                    )}
                  </div>
                </div>
              ))}
            </div>
          </div>
        </Card>
      )}

      {below && (
        <>
          <div className="grid gap-4 lg:grid-cols-2">
            <Card data-slot="by-type">
              <SectionTitle action={openQueue}>Recovery queue by type</SectionTitle>
              <table className="w-full text-sm">
                <tbody>
                  {labels.itemTypeLabels.map(({ key, label }) => {
                    const row = analysis.itemsByType.find((t) => t.type === key);
                    return (
                      <tr key={key} className="border-t border-line first:border-t-0">
                        <td className="px-4 py-2">{label}</td>
                        <td className="px-4 py-2 text-right tabular-nums">{formatCount(row?.count ?? 0)}</td>
                        <td className="px-4 py-2 text-right">
                          <Money cents={row?.recoverable ?? 0} />
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </Card>
            <Card data-slot="by-outcome">
              <SectionTitle>Service lines by outcome</SectionTitle>
              <ul className="space-y-2.5 p-4">
                {bars.map((bar) => (
                  <li key={bar.cls} className="grid grid-cols-[12.5rem_1fr_4rem] items-center gap-3 text-sm">
                    <span className="truncate">{bar.label}</span>
                    <span className="h-2 overflow-hidden rounded-full bg-subtle" role="presentation">
                      <span
                        data-slot="bar"
                        className={joinClasses(
                          'block h-full rounded-full',
                          bar.tone === 'ok' ? 'bg-ok' : bar.tone === 'muted' ? 'bg-muted' : 'bg-brand',
                        )}
                        style={{ width: `${bar.percent}%` }}
                      />
                    </span>
                    <span className="text-right tabular-nums">{formatCount(bar.count)}</span>
                  </li>
                ))}
              </ul>
            </Card>
          </div>

          <Card data-slot="by-payer">
            <SectionTitle>By payer</SectionTitle>
            <div className="overflow-x-auto">
              <table className="w-full min-w-[760px] text-sm">
                <thead className="text-left text-xs text-muted">
                  <tr>
                    {['Payer', 'ERAs', 'Claims', 'Billed', 'Paid', 'PLB', 'Deposits', 'CO-45', 'Recoverable'].map(
                      (h, i) => (
                        <th key={h} scope="col" className={joinClasses('px-4 py-2 font-medium', i > 0 && 'text-right')}>
                          {h}
                        </th>
                      ),
                    )}
                  </tr>
                </thead>
                <tbody>
                  {analysis.payers.map((row) => (
                    <tr key={row.payer} className="border-t border-line">
                      <td className="px-4 py-2">{row.payer}</td>
                      <td className="px-4 py-2 text-right tabular-nums">{formatCount(row.payments)}</td>
                      <td className="px-4 py-2 text-right tabular-nums">{formatCount(row.claims)}</td>
                      {[row.billed, row.paid, row.plb, row.deposits, row.co45].map((cents, i) => (
                        <td key={i} className="px-4 py-2 text-right">
                          <Money cents={cents} />
                        </td>
                      ))}
                      <td className="px-4 py-2 text-right">
                        <Money cents={row.recoverable} className="font-semibold text-brand" />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            {analysis.unmatchedRemitClaims > 0 && (
              <p className="border-t border-line px-4 py-2.5 text-sm text-muted">
                <Badge>Note</Badge> {formatCount(analysis.unmatchedRemitClaims)} paid claims had no matching submission
                in your 837/CSV files.
              </p>
            )}
          </Card>

          <Portfolio {...props} />
        </>
      )}
    </div>
  );
}
