// The recovery queue: the work items of the analysis, filtered, searched
// and masked by the engine and drawn only where the list is on screen. One
// item's detail is open at a time; every decision goes to the workspace
// through `setItems`.
import { X } from 'lucide-react';
import { Fragment, memo, type ReactNode, useEffect, useMemo, useRef, useState } from 'react';

import type { WorkItemType, WorkStatus } from '../core/types';
import { type AnalysisHead, type QueueFilter, type QueueRow, useEngineQuery } from '../engine';
import { Badge, Card, DeadlineBadge, formatCount, ItemTypeBadge, Money, joinClasses } from '../workbench/kit';
import { FilterSelect, HeaderRow, ReadError, SearchBox } from './controls';
import { labelOf, labelTables } from './labels';
import { type ItemStates, nowIso, setStatus, statusOf, type StatesUpdate, workStatuses } from './queue/decisions';
import { QueueDetail } from './queue/QueueDetail';
import { clusterChips, recoverableCell, totalsLine } from './queue/rows';
import { pageAround, useRowWindow } from './useRowWindow';
import { type ColumnSpec, fitChips, fitColumns, useBoxWidth } from './tableLayout';
import { ColumnWidths, useRowsByIndex, WaitRow } from './windowRows';

export interface RecoveryQueueViewProps {
  analysis: AnalysisHead;
  items: ItemStates;
  setItems: (update: StatesUpdate) => void;
  onOpenClaim?: (claimId: string) => void;
  /** Search text handed over by the dashboard's pattern links. */
  initialQuery?: string;
  /** The document actions of an item's detail, when the program offers them. */
  itemActions?: (row: QueueRow) => ReactNode;
  /** Changes whenever the engine's Redactor is replaced, so the masked rows are asked again. */
  redactorVersion?: number;
}

export const queueRowHeight = 60;

// The minimums fit a 1280-pixel window with DejaVu, the widest of the
// usual fonts: "Expired 1226d ago", two six-character codes a line, "Confirmed
// variance" in the status select, amounts to $9,999.99 ($99,999.99 for the
// recoverable), and a payer as long as "UnitedHealthcare" or "Blue Cross Blue
// Shield" whole; the position column as wide as the list's last position, so
// the table fits at 1280 up to 99,999 items. Wider windows give the rest
// mostly to the payer, then to the identifiers, codes and type.
export const queueColumns = (total: number): ColumnSpec[] => [
  { name: '#', min: 12 + Math.ceil(formatCount(Math.max(total, 1)).length * 7.7) },
  { name: 'Type', min: 116, grow: 1 },
  { name: 'Payer', min: 172, grow: 4 },
  { name: 'PCN / Patient', min: 100, grow: 1.5 },
  { name: 'Procedure · DOS', min: 84, grow: 0.5 },
  { name: 'Billed', min: 88, grow: 0.25 },
  { name: 'Paid', min: 88, grow: 0.25 },
  { name: 'Recoverable', min: 100, grow: 0.75 },
  { name: 'Deadline', min: 140, grow: 0.25 },
  { name: 'Codes', min: 132, grow: 1.5 },
  { name: 'Status', min: 164 },
];
const columns = queueColumns(0).map((c) => c.name);
const codesColumn = columns.indexOf('Codes');
const amountColumns = ['Billed', 'Paid', 'Recoverable'];
// Cells are padded 0.375rem on each side.
const cellPadding = 12;
const cell = 'px-1.5';
const statusSelectClasses =
  'h-8 w-full rounded-lg border border-line bg-card pl-2 text-xs text-fg focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand';

function RecoverableCellView({ row }: { row: QueueRow }) {
  const cell = recoverableCell(row);
  if (cell.kind === 'needs-proof')
    return (
      <div className="leading-tight">
        <Money cents={0} className="text-muted" />
        <div className="text-xs text-muted">Needs 277CA proof</div>
      </div>
    );
  return (
    <div className="leading-tight">
      <Money cents={cell.cents} className="font-semibold" />
      {cell.confidence && <div className="text-xs text-muted">{cell.confidence}</div>}
    </div>
  );
}

// Rows are drawn again only when their own record, status or openness changes.
const ItemRow = memo(function ItemRow({
  row,
  status,
  open,
  setOpenId,
  setItems,
  typeLabel,
  codesWidth,
}: {
  row: QueueRow;
  status: WorkStatus;
  open: boolean;
  setOpenId: (id: string | null) => void;
  setItems: (update: StatesUpdate) => void;
  typeLabel: string;
  /** The inner width of the codes cell, in pixels. */
  codesWidth: number;
}) {
  const statusLabels = labelTables().workStatusLabels;
  const onToggle = () => setOpenId(open ? null : row.id);
  const onStatus = (next: WorkStatus) => setItems(setStatus(row.key, next, nowIso));
  const chips = fitChips(row.codes.slice(0, 4), codesWidth);
  return (
    <tr
      data-slot="queue-row"
      data-item-id={row.id}
      data-item-key={row.key}
      aria-expanded={open}
      tabIndex={0}
      onClick={onToggle}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          onToggle();
        }
      }}
      style={{ height: queueRowHeight }}
      className={joinClasses(
        'cursor-pointer border-t border-line align-middle hover:bg-subtle focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-brand',
        open && 'bg-subtle',
        row.expired && 'opacity-75',
      )}
    >
      <td className={joinClasses(cell, 'text-xs text-muted tabular-nums')}>{formatCount(row.position)}</td>
      <td className={cell}>
        {/* Long type names wrap within the row. */}
        <div className="[&>span]:whitespace-normal [&>span]:leading-4">
          <ItemTypeBadge type={row.type} label={typeLabel} />
        </div>
      </td>
      <td className={cell}>
        <div className="truncate" title={row.payer}>
          {row.payer}
        </div>
      </td>
      <td className={joinClasses(cell, 'leading-tight')}>
        <div className="truncate font-mono text-xs" title={row.identifier}>
          {row.identifier === '' ? '—' : row.identifier}
        </div>
        <div className="truncate text-xs text-muted" title={row.patient}>
          {row.patient}
        </div>
      </td>
      <td className={joinClasses(cell, 'leading-tight')}>
        <div className="truncate font-mono text-xs" title={row.procedure}>
          {row.procedure}
        </div>
        <div className="text-xs text-muted">{row.serviceDate}</div>
      </td>
      <td className={joinClasses(cell, 'text-right')}>{row.billed === 0 ? '—' : <Money cents={row.billed} />}</td>
      <td className={joinClasses(cell, 'text-right')}>
        <Money cents={row.paid} />
      </td>
      <td className={joinClasses(cell, 'text-right')}>
        <RecoverableCellView row={row} />
      </td>
      <td className={joinClasses(cell, 'leading-tight')} data-slot="deadline-cell">
        {/* A badge wider than the cell wraps inside it rather than run under the codes. */}
        <div className="[&>span]:whitespace-normal">
          <DeadlineBadge daysLeft={row.daysLeft} />
        </div>
        <div className="mt-0.5 text-xs text-muted">{row.deadline}</div>
      </td>
      <td className={cell} data-slot="codes-cell">
        <div className="flex flex-wrap gap-1" title={row.codes.join(' ')}>
          {chips.shown.map((code, index) => (
            <Badge key={`${code}:${index}`} className="font-mono">
              {code}
            </Badge>
          ))}
          {chips.hidden > 0 && <Badge className="font-mono">+{chips.hidden}</Badge>}
        </div>
      </td>
      <td className={cell} onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
        <select
          aria-label="Work status"
          value={status}
          onChange={(event) => onStatus(event.target.value as WorkStatus)}
          className={statusSelectClasses}
        >
          {workStatuses.map((key) => (
            <option key={key} value={key}>
              {labelOf(statusLabels, key)}
            </option>
          ))}
        </select>
      </td>
    </tr>
  );
});

export function RecoveryQueueView({
  analysis,
  items,
  setItems,
  onOpenClaim,
  initialQuery = '',
  itemActions,
  redactorVersion = 0,
}: RecoveryQueueViewProps) {
  const labels = labelTables();
  const [type, setType] = useState<WorkItemType | 'all'>('all');
  const [payer, setPayer] = useState<string>('all');
  const [status, setStatusFilter] = useState<WorkStatus | 'open' | 'all'>('open');
  const [search, setSearch] = useState(initialQuery);
  const [openId, setOpenId] = useState<string | null>(null);
  const [openHeight, setOpenHeight] = useState(0);

  // A new text from the dashboard replaces the search; an emptied one leaves it.
  const [handedQuery, setHandedQuery] = useState(initialQuery);
  if (initialQuery !== handedQuery) {
    setHandedQuery(initialQuery);
    if (initialQuery !== '') setSearch(initialQuery);
  }

  const filter: QueueFilter = useMemo(() => ({ type, payer, status, search }), [type, payer, status, search]);
  const box = useRef<HTMLDivElement>(null);
  const boxWidth = useBoxWidth(box);
  const [detail, setDetail] = useState<HTMLTableRowElement | null>(null);

  // The open detail's height keeps the rows below it where they are drawn.
  useEffect(() => {
    if (!detail || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setOpenHeight(detail.offsetHeight));
    observer.observe(detail);
    return () => observer.disconnect();
  }, [detail]);

  // The overscan is taller than an open detail, so the rows under one are drawn too.
  const visible = useRowWindow(box, { rowHeight: queueRowHeight, total: Number.MAX_SAFE_INTEGER, overscan: 8 });
  const { offset, limit } = pageAround(visible);
  const query = useEngineQuery('queuePage', { analysisId: analysis.analysisId, filter, states: items, offset, limit }, [
    analysis.analysisId,
    filter,
    items,
    offset,
    limit,
    redactorVersion,
  ]);
  const page = query.data && query.data.analysisId === analysis.analysisId ? query.data : null;
  const total = page?.total ?? 0;
  const widths = fitColumns(queueColumns(total), boxWidth);
  const codesWidth = (widths[codesColumn] ?? 0) - cellPadding;

  // A new filter starts at the top of the list.
  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
  }, [filter]);

  const rowsByIndex = useRowsByIndex(page);

  const openIndex = useMemo(() => {
    for (const [index, row] of rowsByIndex) if (row.id === openId) return index;
    return null;
  }, [openId, rowsByIndex]);

  const start = Math.min(visible.start, total);
  const end = Math.min(visible.end, total);
  const chips = clusterChips(analysis.systemicPatterns);
  const totals = page ? totalsLine(page.total, page.listedRecoverable, page.recoveryTotals) : null;
  const shownIndexes = Array.from({ length: Math.max(0, end - start) }, (_, i) => start + i);
  const detailAbove = openIndex !== null && openIndex < start ? openHeight : 0;
  const detailBelow = openIndex !== null && openIndex >= end ? openHeight : 0;

  return (
    <div data-slot="recovery-queue" className="space-y-3">
      {chips.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 text-sm" data-slot="cluster-chips">
          <span className="font-medium text-muted">Systemic clusters:</span>
          {chips.map((chip) => (
            <button
              key={chip.id}
              type="button"
              title={chip.hint}
              onClick={() => setSearch(chip.query)}
              className="rounded-full border border-line bg-card px-3 py-1 text-xs hover:bg-subtle focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
            >
              <span className="font-mono font-bold text-warn">{chip.code}</span>
              {chip.rest}
            </button>
          ))}
          {search !== '' && (
            <button
              type="button"
              onClick={() => setSearch('')}
              className="inline-flex items-center gap-1 text-xs font-medium text-brand hover:underline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
            >
              <X aria-hidden className="size-3.5" />
              Clear filter
            </button>
          )}
        </div>
      )}

      <div className="flex flex-wrap items-center gap-3" data-slot="queue-filters">
        <FilterSelect
          label="Type"
          value={type}
          onChange={setType}
          options={[
            { value: 'all', label: 'All types' },
            ...labels.itemTypeLabels.map((e) => ({ value: e.key, label: e.label })),
          ]}
        />
        <FilterSelect
          label="Payer"
          value={payer}
          onChange={setPayer}
          options={[{ value: 'all', label: 'All payers' }, ...analysis.itemPayers.map((p) => ({ value: p, label: p }))]}
        />
        <FilterSelect<WorkStatus | 'open' | 'all'>
          label="Status"
          value={status}
          onChange={setStatusFilter}
          options={[
            { value: 'open', label: 'Open items' },
            { value: 'all', label: 'All statuses' },
            ...workStatuses.map((key) => ({ value: key, label: labelOf(labels.workStatusLabels, key) })),
          ]}
        />
        <SearchBox
          label="Search the queue"
          placeholder="Search PCN, CPT, code…"
          value={search}
          onChange={setSearch}
          className="min-w-[14rem] flex-1 sm:max-w-xs"
        />
        {totals && (
          <div className="ml-auto text-sm text-muted tabular-nums" data-slot="queue-totals">
            {totals.listed}
            <Money cents={totals.suspected} className="font-semibold text-fg" /> · Confirmed variance{' '}
            <Money cents={totals.confirmed} className="font-semibold text-fg" /> · Actually recovered{' '}
            <Money cents={totals.recovered} className="font-semibold text-ok" />
          </div>
        )}
      </div>

      <ReadError what="The queue" error={query.error} />

      <Card className="overflow-hidden" aria-busy={query.loading}>
        <div ref={box} className="max-h-[max(360px,calc(100vh-380px))] overflow-auto" data-slot="queue-scroll">
          <table className="table-fixed border-collapse text-sm" style={{ width: widths.reduce((a, b) => a + b, 0) }}>
            <ColumnWidths columns={columns} widths={widths} />
            <thead className="sticky top-0 z-10 bg-card text-left text-xs font-medium text-muted shadow-[0_1px_0_var(--line)]">
              <HeaderRow columns={columns} right={amountColumns} cellClassName={cell} />
            </thead>
            <tbody>
              {page && total === 0 && (
                <tr>
                  <td colSpan={11} className="px-3 py-10 text-center text-muted">
                    No items match these filters.
                  </td>
                </tr>
              )}
              {start > 0 && <tr aria-hidden style={{ height: start * queueRowHeight + detailAbove }} />}
              {shownIndexes.map((index) => {
                const row = rowsByIndex.get(index);
                if (!row) return <WaitRow key={`wait:${index}`} height={queueRowHeight} />;
                const open = row.id === openId;
                return (
                  <Fragment key={row.id}>
                    <ItemRow
                      row={row}
                      open={open}
                      status={statusOf(items, row.key)}
                      typeLabel={labelOf(labels.itemTypeLabels, row.type)}
                      setOpenId={setOpenId}
                      setItems={setItems}
                      codesWidth={codesWidth}
                    />
                    {open && (
                      <tr ref={setDetail} className="bg-subtle">
                        <td />
                        <td colSpan={10} className="px-1.5 pt-2 pb-4">
                          <QueueDetail
                            key={row.key}
                            row={row}
                            items={items}
                            setItems={setItems}
                            onOpenClaim={onOpenClaim}
                            actions={itemActions?.(row)}
                          />
                        </td>
                      </tr>
                    )}
                  </Fragment>
                );
              })}
              {end < total && <tr aria-hidden style={{ height: (total - end) * queueRowHeight + detailBelow }} />}
            </tbody>
          </table>
        </div>
      </Card>

      <p className="text-xs text-muted">
        Recoverable amounts are estimates from your contract fee schedule, CY 2026 Medicare MPFS, or historical
        remittance baselines; confirm against the contract before appealing. Score = recoverable × appealability ×
        urgency (×2 when ≤14 days left, ×1.5 when ≤30). Past-timely-filing items are excluded from active recoverable
        totals.
      </p>
    </div>
  );
}
