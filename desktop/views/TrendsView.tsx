import { useMemo } from 'react';

import type { MonthlySnapshot } from '../core/types';
import type { AnalysisId, ItemStates } from '../engine/protocol';
import { useEngineQuery } from '../engine/react';
import { Money } from '../workbench/atoms/Money';
import { Button, Card } from '../workbench/kit';
import { percentText, trendBars } from './trends';

export interface TrendsViewProps {
  analysisId: AnalysisId;
  items: ItemStates;
  snapshots: MonthlySnapshot[];
  onSaveSnapshot: (snapshot: MonthlySnapshot) => void;
}

const headCell = 'px-3 py-2 text-right text-xs font-medium uppercase tracking-wide text-muted whitespace-nowrap';

export function TrendsView({ analysisId, items, snapshots, onSaveSnapshot }: TrendsViewProps) {
  const { data, error } = useEngineQuery('trends', { analysisId, states: items, snapshots }, [
    analysisId,
    items,
    snapshots,
  ]);
  const rows = useMemo(() => data?.rows ?? [], [data]);
  const bars = useMemo(() => trendBars(rows), [rows]);
  const snapshot = data?.snapshot ?? null;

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
                <div className="h-2.5 overflow-hidden rounded-full bg-subtle">
                  <div className="h-full rounded-full bg-brand" style={{ width: `${bars[i]?.deposits ?? 0}%` }} />
                </div>
                <div className="h-2.5 overflow-hidden rounded-full bg-subtle">
                  <div className="h-full rounded-full bg-warn" style={{ width: `${bars[i]?.recoverable ?? 0}%` }} />
                </div>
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
                <th className={`${headCell} text-left`}>Month</th>
                <th className={headCell}>Claims</th>
                <th className={headCell}>Denial rate</th>
                <th className={headCell}>Avg days to pay</th>
                <th className={headCell}>PLB takebacks</th>
                <th className={headCell}>Net deposits</th>
                <th className={headCell}>Suspected (est.)</th>
                <th className={headCell}>Confirmed</th>
                <th className={headCell}>Recovered</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.month} className="border-t border-line text-right" data-source={row.source}>
                  <td className="px-3 py-2 text-left font-mono text-fg">{row.month}</td>
                  <td className="px-3 py-2 tabular-nums">{row.claims}</td>
                  <td className="px-3 py-2 tabular-nums">{percentText(row.denialRate)}</td>
                  <td className="px-3 py-2 tabular-nums">{row.avgDaysToPay === null ? '—' : `${row.avgDaysToPay}d`}</td>
                  <td className="px-3 py-2">
                    <Money cents={row.plb} />
                  </td>
                  <td className="px-3 py-2">
                    <Money cents={row.deposits} />
                  </td>
                  <td className="px-3 py-2">
                    <Money cents={row.recoverable} className="text-brand" />
                  </td>
                  <td className="px-3 py-2">
                    <Money cents={row.confirmed} className="text-warn" />
                  </td>
                  <td className="px-3 py-2">
                    <Money cents={row.recovered} className="text-ok" />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Card>
    </div>
  );
}
