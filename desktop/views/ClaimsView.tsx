// The remitted claims of the scope, searched and filtered by outcome in the
// engine: 200 rows at first, 500 more for each "Show more". The listed rows
// scroll in their own box and only those on screen are drawn, asked of the
// engine in blocks as they scroll into view.
import { memo, useEffect, useMemo, useRef, useState } from 'react';

import type { LineClass } from '../core/types';
import { type AnalysisHead, type ClaimRow, type ClaimsFilter, useEngineQuery } from '../engine';
import { Badge, Button, Card, formatCount, Money } from '../workbench/kit';
import {
  claimStatusShort,
  claimStatusTone,
  firstClaimRows,
  moreClaimRows,
  outcomeTone,
  showMoreLabel,
} from './claims/claimText';
import { FilterSelect, HeaderRow, ReadError, SearchBox } from './controls';
import { plainDollars } from './format';
import { labelOf, labelTables } from './labels';
import { pageAround, useRowWindow } from './useRowWindow';
import { type ColumnSpec, fitColumns, useBoxWidth } from './tableLayout';
import { ColumnWidths, useRowsByIndex, WaitRow } from './windowRows';

export interface ClaimsViewProps {
  analysis: AnalysisHead;
  onOpenClaim?: (claimId: string) => void;
  /** Changes whenever the engine's Redactor is replaced, so the masked rows are asked again. */
  redactorVersion?: number;
}

export const claimRowHeight = 56;

// The minimums fit a 1280-pixel window; wider windows give the rest to the
// names first, so a payer or patient is cut only when the row is full.
const claimColumns: readonly ColumnSpec[] = [
  { name: 'PCN', min: 100, grow: 0.5 },
  { name: 'Patient', min: 150, grow: 3 },
  { name: 'Payer', min: 150, grow: 6 },
  { name: 'Status', min: 112 },
  { name: 'Lines', min: 72, grow: 0.5 },
  { name: 'Billed', min: 96 },
  { name: 'Paid', min: 96 },
  { name: 'Patient resp.', min: 100 },
  { name: 'Tie-out', min: 88 },
  { name: 'Outcome', min: 140, grow: 1 },
];
const columns = claimColumns.map((c) => c.name);
const amountColumns = ['Billed', 'Paid', 'Patient resp.'];

// Rows are drawn again only when their own record changes, not on every keystroke.
const ClaimRowView = memo(function ClaimRowView({
  row,
  onOpenClaim,
}: {
  row: ClaimRow;
  onOpenClaim?: (claimId: string) => void;
}) {
  const classLabels = labelTables().lineClassLabels;
  const onOpen = onOpenClaim && (() => onOpenClaim(row.claimId));
  return (
    <tr
      data-slot="claim-row"
      data-claim-id={row.claimId}
      tabIndex={onOpen ? 0 : undefined}
      onClick={onOpen}
      onKeyDown={(event) => {
        if (onOpen && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          onOpen();
        }
      }}
      style={{ height: claimRowHeight }}
      className="cursor-pointer border-t border-line align-middle hover:bg-subtle focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-brand"
    >
      <td className="truncate px-3 font-mono text-xs" title={row.pcn}>
        {row.pcn}
      </td>
      <td className="truncate px-3 whitespace-nowrap" title={row.patient}>
        {row.patient}
      </td>
      <td className="px-3">
        <div className="truncate" title={row.payer}>
          {row.payer}
        </div>
      </td>
      <td className="px-3 [&>span]:whitespace-normal">
        <Badge tone={claimStatusTone(row.status)}>
          {row.status} · {claimStatusShort(row.status)}
        </Badge>
      </td>
      <td className="truncate px-3 font-mono text-xs" title={row.procedures.join(', ')}>
        {row.procedures.length > 0 ? row.procedures.join(', ') : '—'}
      </td>
      <td className="px-3 text-right">
        <Money cents={row.charge} />
      </td>
      <td className="px-3 text-right">
        <Money cents={row.paid} />
      </td>
      <td className="px-3 text-right">
        <Money cents={row.patientResponsibility} />
      </td>
      <td className="px-3 [&>span]:whitespace-normal">
        {row.balanced ? (
          <span className="text-ok">✓</span>
        ) : (
          <Badge tone="warn">off {plainDollars(row.balanceDiff)}</Badge>
        )}
      </td>
      <td className="px-3">
        {/* A fixed row height: outcomes beyond the cell's two lines are in its tooltip. */}
        <div
          className="flex max-h-[48px] flex-wrap gap-1 overflow-hidden"
          title={row.outcomes.map((cls) => labelOf(classLabels, cls)).join(', ')}
        >
          {/* A label longer than the column is cut, whole in the tooltip. */}
          {row.outcomes.map((cls) => (
            <Badge key={cls} tone={outcomeTone(cls)} className="max-w-full min-w-0">
              <span className="truncate">{labelOf(classLabels, cls)}</span>
            </Badge>
          ))}
        </div>
      </td>
    </tr>
  );
});

export function ClaimsView({ analysis, onOpenClaim, redactorVersion = 0 }: ClaimsViewProps) {
  const labels = labelTables();
  const [search, setSearch] = useState('');
  const [outcome, setOutcome] = useState<LineClass | 'all'>('all');
  const [limit, setLimit] = useState(firstClaimRows);
  const filter: ClaimsFilter = useMemo(() => ({ outcome, search }), [outcome, search]);
  const box = useRef<HTMLDivElement>(null);
  const widths = fitColumns(claimColumns, useBoxWidth(box));
  // Rows listed as of the last answer: the window never asks past them.
  const [known, setKnown] = useState<number | null>(null);
  const visible = useRowWindow(box, { rowHeight: claimRowHeight, total: Math.min(limit, known ?? limit), overscan: 8 });
  // The block of rows around the window, never past the row limit.
  const block = pageAround(visible);
  const offset = Math.min(block.offset, Math.max(0, limit - 1));
  const query = useEngineQuery(
    'claimsPage',
    { analysisId: analysis.analysisId, filter, offset, limit: Math.min(block.limit, limit - offset) },
    [analysis.analysisId, filter, offset, block.limit, limit, redactorVersion],
  );
  const page = query.data && query.data.analysisId === analysis.analysisId ? query.data : null;
  const total = page?.total ?? 0;
  const listed = Math.min(total, limit);
  const more = page ? showMoreLabel(total, listed) : null;
  if (page && known !== total) setKnown(total);

  // A new filter starts at the top of the list, and the window is read again
  // at once (it asks its first block for the new filter, not the old place).
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    element.scrollTop = 0;
    element.dispatchEvent(new Event('scroll'));
  }, [filter]);

  const rowsByIndex = useRowsByIndex(page);
  const start = Math.min(visible.start, listed);
  const end = Math.min(visible.end, listed);
  const shownIndexes = Array.from({ length: Math.max(0, end - start) }, (_, i) => start + i);

  return (
    <div data-slot="claims-view" className="space-y-3">
      <div className="flex flex-wrap items-center gap-3">
        <SearchBox
          label="Search claims"
          placeholder="Search PCN, patient, payer, CPT…"
          value={search}
          onChange={setSearch}
          className="min-w-[16rem] flex-1 sm:max-w-sm"
        />
        <FilterSelect<LineClass | 'all'>
          label="Outcome"
          value={outcome}
          onChange={setOutcome}
          options={[
            { value: 'all', label: 'All outcomes' },
            ...labels.lineClassLabels.map((e) => ({ value: e.key, label: e.label })),
          ]}
        />
        {page && (
          <div className="ml-auto text-sm text-muted tabular-nums" data-slot="claims-count">
            {formatCount(page.total)} claims
          </div>
        )}
      </div>

      <ReadError what="The claims" error={query.error} />

      <Card className="overflow-hidden" aria-busy={query.loading}>
        <div
          ref={box}
          className="max-h-[max(360px,calc(100vh-340px))] overflow-auto"
          data-slot="claims-scroll"
          data-listed={listed}
        >
          <table className="table-fixed border-collapse text-sm" style={{ width: widths.reduce((a, b) => a + b, 0) }}>
            <ColumnWidths columns={columns} widths={widths} />
            <thead className="sticky top-0 z-10 bg-card text-left text-xs text-muted shadow-[0_1px_0_var(--line)]">
              <HeaderRow columns={columns} right={amountColumns} />
            </thead>
            <tbody>
              {page && total === 0 && (
                <tr>
                  <td colSpan={columns.length} className="px-3 py-10 text-center text-muted">
                    No claims match these filters.
                  </td>
                </tr>
              )}
              {start > 0 && <tr aria-hidden style={{ height: start * claimRowHeight }} />}
              {shownIndexes.map((index) => {
                const row = rowsByIndex.get(index);
                if (!row) return <WaitRow key={`wait:${index}`} height={claimRowHeight} />;
                return <ClaimRowView key={`${row.paymentId}/${row.claimId}`} row={row} onOpenClaim={onOpenClaim} />;
              })}
              {end < listed && <tr aria-hidden style={{ height: (listed - end) * claimRowHeight }} />}
            </tbody>
          </table>
        </div>
      </Card>
      {more && (
        <Button variant="secondary" className="w-full" onClick={() => setLimit((n) => n + moreClaimRows)}>
          {more}
        </Button>
      )}
    </div>
  );
}
