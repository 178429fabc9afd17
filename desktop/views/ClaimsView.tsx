// The remitted claims of the scope, searched and filtered by outcome in the
// engine: 200 rows at first, 500 more for each "Show more".
import { useMemo, useState } from 'react';

import type { LineClass } from '../core/types';
import { type AnalysisHead, type ClaimRow, type ClaimsFilter, useEngineQuery } from '../engine';
import { Badge, Button, Card, Money } from '../workbench/kit';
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

export interface ClaimsViewProps {
  analysis: AnalysisHead;
  onOpenClaim?: (claimId: string) => void;
  /** Changes whenever the engine's Redactor is replaced, so the masked rows are asked again. */
  redactorVersion?: number;
}

const columns = ['PCN', 'Patient', 'Payer', 'Status', 'Lines', 'Billed', 'Paid', 'Patient resp.', 'Tie-out', 'Outcome'];
const amountColumns = ['Billed', 'Paid', 'Patient resp.'];

function ClaimRowView({ row, onOpen }: { row: ClaimRow; onOpen?: () => void }) {
  const classLabels = labelTables().lineClassLabels;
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
      className="cursor-pointer border-t border-line hover:bg-subtle focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-brand"
    >
      <td className="px-3 py-2 font-mono text-xs">{row.pcn}</td>
      <td className="px-3 py-2 whitespace-nowrap">{row.patient}</td>
      <td className="px-3 py-2">
        <div className="max-w-[200px] truncate" title={row.payer}>
          {row.payer}
        </div>
      </td>
      <td className="px-3 py-2">
        <Badge tone={claimStatusTone(row.status)}>
          {row.status} · {claimStatusShort(row.status)}
        </Badge>
      </td>
      <td className="px-3 py-2 font-mono text-xs">{row.procedures.length > 0 ? row.procedures.join(', ') : '—'}</td>
      <td className="px-3 py-2 text-right">
        <Money cents={row.charge} />
      </td>
      <td className="px-3 py-2 text-right">
        <Money cents={row.paid} />
      </td>
      <td className="px-3 py-2 text-right">
        <Money cents={row.patientResponsibility} />
      </td>
      <td className="px-3 py-2">
        {row.balanced ? (
          <span className="text-ok">✓</span>
        ) : (
          <Badge tone="warn">off {plainDollars(row.balanceDiff)}</Badge>
        )}
      </td>
      <td className="px-3 py-2">
        <div className="flex flex-wrap gap-1">
          {row.outcomes.map((cls) => (
            <Badge key={cls} tone={outcomeTone(cls)}>
              {labelOf(classLabels, cls)}
            </Badge>
          ))}
        </div>
      </td>
    </tr>
  );
}

export function ClaimsView({ analysis, onOpenClaim, redactorVersion = 0 }: ClaimsViewProps) {
  const labels = labelTables();
  const [search, setSearch] = useState('');
  const [outcome, setOutcome] = useState<LineClass | 'all'>('all');
  const [limit, setLimit] = useState(firstClaimRows);
  const filter: ClaimsFilter = useMemo(() => ({ outcome, search }), [outcome, search]);
  const query = useEngineQuery('claimsPage', { analysisId: analysis.analysisId, filter, offset: 0, limit }, [
    analysis.analysisId,
    filter,
    limit,
    redactorVersion,
  ]);
  const page = query.data && query.data.analysisId === analysis.analysisId ? query.data : null;
  const more = page ? showMoreLabel(page.total, page.rows.length) : null;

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
            {page.total} claims
          </div>
        )}
      </div>

      <ReadError what="The claims" error={query.error} />

      <Card className="overflow-x-auto">
        <table className="w-full min-w-[900px] border-collapse text-sm">
          <thead className="text-left text-xs text-muted">
            <HeaderRow columns={columns} right={amountColumns} />
          </thead>
          <tbody>
            {page?.rows.map((row) => (
              <ClaimRowView
                key={`${row.paymentId}/${row.claimId}`}
                row={row}
                onOpen={onOpenClaim && (() => onOpenClaim(row.claimId))}
              />
            ))}
            {page && page.total === 0 && (
              <tr>
                <td colSpan={columns.length} className="px-3 py-10 text-center text-muted">
                  No claims match these filters.
                </td>
              </tr>
            )}
          </tbody>
        </table>
      </Card>
      {more && (
        <Button variant="secondary" className="w-full" onClick={() => setLimit((n) => n + moreClaimRows)}>
          {more}
        </Button>
      )}
    </div>
  );
}
