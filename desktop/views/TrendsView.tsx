import { Archive } from 'lucide-react';
import { Fragment, useMemo } from 'react';

import type { MonthlySnapshot, TrendRow } from '../core/types';
import type { AnalysisId, ItemStates } from '../engine/protocol';
import { useEngineQuery } from '../engine/react';
import { Money } from '../workbench/atoms/Money';
import { Button, Card, joinClasses } from '../workbench/kit';
import { percentText, savedNoteText, trendBars } from './trends';

export interface TrendsViewProps {
  analysisId: AnalysisId;
  items: ItemStates;
  snapshots: MonthlySnapshot[];
  onSaveSnapshot: (snapshot: MonthlySnapshot) => void;
}

const headCell = 'px-3 py-2 text-xs font-medium uppercase tracking-wide text-muted whitespace-nowrap';
const numberHeads = [
  'Claims',
  'Denial rate',
  'Avg days to pay',
  'PLB takebacks',
  'Net deposits',
  'Suspected (est.)',
  'Confirmed',
  'Recovered',
];

/** Every figure of a month, right-aligned under its heading. */
function TrendCells({ row, muted = false }: { row: TrendRow; muted?: boolean }) {
  const cell = joinClasses('px-3 text-right align-top tabular-nums', muted ? 'pb-2' : 'py-2');
  const tone = (colour: string) => (muted ? undefined : colour);
  return (
    <>
      <td className={cell}>{row.claims}</td>
      <td className={cell}>{percentText(row.denialRate)}</td>
      <td className={cell}>{row.avgDaysToPay === null ? '—' : `${row.avgDaysToPay}d`}</td>
      <td className={cell}>
        <Money cents={row.plb} />
      </td>
      <td className={cell}>
        <Money cents={row.deposits} />
      </td>
      <td className={cell}>
        <Money cents={row.recoverable} className={tone('text-brand')} />
      </td>
      <td className={cell}>
        <Money cents={row.confirmed} className={tone('text-warn')} />
      </td>
      <td className={cell}>
        <Money cents={row.recovered} className={tone('text-ok')} />
      </td>
    </>
  );
}

/** One bar on its track; a month with nothing to show draws only the track. */
function Bar({ percent, className }: { percent: number; className: string }) {
  return (
    <div className="h-2.5 overflow-hidden rounded-full bg-subtle" data-slot="trend-track">
      {percent > 0 && (
        <div
          data-slot="trend-fill"
          className={joinClasses('h-full rounded-full', className)}
          style={{ width: `${percent}%` }}
        />
      )}
    </div>
  );
}

/** Under a month: that its figures were saved to the workspace, and when. */
function SavedNote({ savedAt }: { savedAt: string }) {
  return (
    <span className="mt-0.5 flex items-center gap-1 text-xs whitespace-nowrap text-muted">
      <Archive aria-hidden className="size-3.5" />
      {savedNoteText(savedAt)}
    </span>
  );
}

export function TrendsView({ analysisId, items, snapshots, onSaveSnapshot }: TrendsViewProps) {
  const { data, error } = useEngineQuery('trends', { analysisId, states: items, snapshots }, [
    analysisId,
    items,
    snapshots,
  ]);
  const rows = useMemo(() => data?.rows ?? [], [data]);
  const bars = useMemo(() => trendBars(rows), [rows]);
  const snapshot = data?.snapshot ?? null;
  const savedByMonth = useMemo(() => new Map((data?.saved ?? []).map((row) => [row.month, row])), [data]);

  return (
    <div data-slot="trends-view" className="space-y-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="space-y-1">
          <h2 className="text-lg font-semibold text-fg">Longitudinal remittance trends</h2>
          <p className="max-w-3xl text-sm text-muted">
            Tracks denial rate, average days-to-pay (DOS → BPR16), PLB takebacks, and recovered revenue by payment month
            — 100% locally.
          </p>
        </div>
        <Button
          variant="secondary"
          size="sm"
          disabled={rows.length === 0 || snapshot === null}
          title={rows.length > 0 && snapshot === null ? 'No payment is loaded to file a month under.' : undefined}
          onClick={() => snapshot && onSaveSnapshot({ ...snapshot, savedAt: new Date().toISOString() })}
        >
          Save monthly snapshot to workspace
        </Button>
      </div>
      {error && (
        <p className="text-sm text-bad" role="alert">
          {error.message}
        </p>
      )}

      <Card className="p-5">
        <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
          <h3 className="text-sm font-semibold text-fg">Deposits vs. Active Recoverable by Month</h3>
          <div className="flex items-center gap-4 text-xs text-muted">
            <span className="inline-flex items-center gap-1.5">
              <span className="h-2.5 w-2.5 rounded-sm bg-brand" aria-hidden /> Deposits
            </span>
            <span className="inline-flex items-center gap-1.5">
              <span className="h-2.5 w-2.5 rounded-sm bg-warn" aria-hidden /> Recoverable
            </span>
          </div>
        </div>
        <div className="space-y-3">
          {rows.map((row, i) => (
            <div key={row.month} className="grid grid-cols-[5rem_1fr_auto] items-center gap-4" data-testid="trend-bar">
              <span className="font-mono text-sm text-fg">{row.month}</span>
              <div className="space-y-1">
                <Bar percent={bars[i]?.deposits ?? 0} className="bg-brand" />
                <Bar percent={bars[i]?.recoverable ?? 0} className="bg-warn" />
              </div>
              <span className="text-right text-sm whitespace-nowrap">
                <Money cents={row.deposits} />
                <span className="text-muted"> / {percentText(row.denialRate)} denied</span>
              </span>
            </div>
          ))}
        </div>
      </Card>

      <Card className="overflow-hidden">
        <div className="overflow-x-auto">
          <table className="w-full text-sm">
            <thead className="bg-subtle">
              <tr>
                <th className={joinClasses(headCell, 'text-left')}>Month</th>
                {numberHeads.map((head) => (
                  <th key={head} className={joinClasses(headCell, 'text-right')}>
                    {head}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const savedRow = savedByMonth.get(row.month);
                return (
                  <Fragment key={row.month}>
                    <tr className="border-t border-line" data-source={row.source}>
                      <td className="px-3 py-2 text-left align-top">
                        <span data-slot="trend-month" className="font-mono text-fg">
                          {row.month}
                        </span>
                        {row.source === 'snapshot' && savedRow && <SavedNote savedAt={savedRow.savedAt} />}
                      </td>
                      <TrendCells row={row} />
                    </tr>
                    {row.source === 'live' && savedRow && (
                      <tr className="text-muted" data-source="saved" data-month={row.month}>
                        <td className="px-3 pb-2 text-left align-top">
                          <SavedNote savedAt={savedRow.savedAt} />
                        </td>
                        <TrendCells row={savedRow} muted />
                      </tr>
                    )}
                  </Fragment>
                );
              })}
            </tbody>
          </table>
        </div>
      </Card>
    </div>
  );
}
