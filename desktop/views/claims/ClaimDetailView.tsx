// One remitted claim in full: identifiers (masked by the engine), the CLP
// amounts with the tie-out, adjustments with their code titles, remarks,
// each line's outcome and the claim's raw segments.
import type { ReactNode } from 'react';
import { Dialog } from 'radix-ui';

import type { Adjustment } from '../../core/types';
import type { ClaimDetail, ClaimDetailLine } from '../../engine';
import { carcTitle, rarcText } from '../../codes/lookup';
import { codes } from '../../codes/tables';
import { Badge, Card, Money, joinClasses } from '../../workbench/kit';
import { plainDollars } from '../format';
import { labelOf, labelTables } from '../labels';
import { billedAsBadge, procedureHead, segmentEmphasis } from './claimText';

function TieOut({ balanced, diff, className }: { balanced: boolean; diff: number; className?: string }) {
  return balanced ? (
    <span className={joinClasses('text-ok', className)}>0.00 ✓</span>
  ) : (
    <span className={joinClasses('font-mono text-bad', className)}>{plainDollars(diff)}</span>
  );
}

function AmountBox({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Card className="p-3">
      <div className="text-xs text-muted">{label}</div>
      <div className="mt-1 text-lg font-semibold tabular-nums">{children}</div>
    </Card>
  );
}

function RemarkLine({ code }: { code: string }) {
  return (
    <li className="text-sm">
      <span className="font-mono">{code}</span> — {rarcText(codes(), code)}
    </li>
  );
}

function LineAdjustment({ adjustment }: { adjustment: Adjustment }) {
  const lookup = codes();
  return (
    <li className="flex items-baseline gap-2 border-t border-line py-1.5 text-sm">
      <span className="font-mono">
        {adjustment.group}-{adjustment.carc}
      </span>
      <span className="min-w-0 flex-1 text-muted">
        {carcTitle(lookup, adjustment.carc)} ·{' '}
        <abbr title={lookup.groupText(adjustment.group)} className="no-underline">
          {adjustment.group}
        </abbr>
      </span>
      <Money cents={adjustment.amount} />
    </li>
  );
}

function LineCard({ line, statementFrom }: { line: ClaimDetailLine; statementFrom: string }) {
  const badge = billedAsBadge(line);
  const classLabels = labelTables().lineClassLabels;
  return (
    <Card className="p-3" data-slot="service-line">
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <span className="font-mono font-bold">{procedureHead(line.procedure, line.modifiers)}</span>
        {badge && <Badge tone="warn">{badge}</Badge>}
        <span className="text-muted">
          DOS {line.serviceDate || statementFrom} · units {line.units}
        </span>
        {line.analysis && (
          <Badge tone={line.analysis.cls === 'paid' ? 'ok' : 'warn'}>{labelOf(classLabels, line.analysis.cls)}</Badge>
        )}
      </div>
      <dl className="mt-2 grid grid-cols-4 gap-2 text-sm">
        {(
          [
            ['Billed', <Money key="b" cents={line.charge} />],
            ['Allowed (B6)', <Money key="a" cents={line.allowed} />],
            ['Paid', <Money key="p" cents={line.paid} />],
            [
              'Tie-out',
              line.balanced ? (
                <span key="t" className="text-ok">
                  ✓
                </span>
              ) : (
                <TieOut key="t" balanced={false} diff={line.balanceDiff} />
              ),
            ],
          ] as const
        ).map(([label, value]) => (
          <div key={label}>
            <dt className="text-xs text-muted">{label}</dt>
            <dd className="font-medium">{value}</dd>
          </div>
        ))}
      </dl>
      {line.adjustments.length > 0 && (
        <ul className="mt-2">
          {line.adjustments.map((adjustment, i) => (
            <LineAdjustment key={i} adjustment={adjustment} />
          ))}
        </ul>
      )}
      {line.remarks.length > 0 && (
        <ul className="mt-2 space-y-0.5">
          {line.remarks.map((code, i) => (
            <RemarkLine key={`${code}:${i}`} code={code} />
          ))}
        </ul>
      )}
      {line.analysis && line.analysis.reason !== '' && (
        <p className="mt-2 rounded-lg bg-subtle px-3 py-2 text-sm">{line.analysis.reason}</p>
      )}
    </Card>
  );
}

export function ClaimDetailView({ claim, actions }: { claim: ClaimDetail; actions?: ReactNode }) {
  const lookup = codes();
  const first = claim.segmentStart + 1;
  const last = claim.segmentEnd + 1;
  let identifiers = `${claim.patient} · Member ${claim.memberId} · ${claim.payer} · ICN ${claim.icn} · CLP02 ${claim.status}`;
  if (claim.renderingNpi !== '') identifiers += ` · Rendering NPI ${claim.renderingNpi}`;
  if (claim.crossoverPayer !== undefined) identifiers += ` · Crossover: ${claim.crossoverPayer}`;

  return (
    <div data-slot="claim-detail" className="selectable space-y-4">
      <header className="flex flex-wrap items-start justify-between gap-3 pr-10">
        <div className="min-w-0">
          <Dialog.Title className="text-lg font-semibold">
            Claim <span className="font-mono">{claim.pcn}</span>
          </Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted">{identifiers}</Dialog.Description>
        </div>
        {actions}
      </header>

      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <AmountBox label="Billed (CLP03)">
          <Money cents={claim.charge} />
        </AmountBox>
        <AmountBox label="Paid (CLP04)">
          <Money cents={claim.paid} />
        </AmountBox>
        <AmountBox label="Patient resp. (CLP05)">
          <Money cents={claim.patientResponsibility} />
        </AmountBox>
        <AmountBox label="CLP03 − ΣCAS − CLP04">
          <TieOut balanced={claim.balanced} diff={claim.balanceDiff} />
        </AmountBox>
      </div>

      <div className="grid gap-4 2xl:grid-cols-2">
        <div className="min-w-0 space-y-3">
          {claim.adjustments.length > 0 && (
            <Card className="p-3">
              <h3 className="text-sm font-semibold">Claim-level adjustments</h3>
              <ul className="mt-1">
                {claim.adjustments.map((adjustment, i) => (
                  <li key={i} className="flex items-baseline gap-2 py-1 text-sm">
                    <span className="font-mono">
                      {adjustment.group}-{adjustment.carc}
                    </span>
                    <span className="min-w-0 flex-1 text-muted">{carcTitle(lookup, adjustment.carc)}</span>
                    <Money cents={adjustment.amount} />
                  </li>
                ))}
              </ul>
            </Card>
          )}
          {claim.serviceLines.map((line) => (
            <LineCard key={line.id} line={line} statementFrom={claim.statementFrom} />
          ))}
          {claim.remarks.length > 0 && (
            <Card className="p-3">
              <h3 className="text-sm font-semibold">Claim remarks (MOA/MIA)</h3>
              <ul className="mt-1 space-y-0.5">
                {claim.remarks.map((code, i) => (
                  <RemarkLine key={`${code}:${i}`} code={code} />
                ))}
              </ul>
            </Card>
          )}
        </div>

        <div className="min-w-0">
          <h3 className="flex items-center gap-2 text-sm font-semibold">
            Raw X12 {claim.masked && <Badge tone="ok">redacted</Badge>}
          </h3>
          <pre
            data-slot="raw-segments"
            className="mt-2 max-h-[70vh] overflow-auto rounded-lg border border-line bg-subtle p-3 font-mono text-xs leading-5"
          >
            {claim.segments.map((segment) => {
              const emphasis = segmentEmphasis(segment.text);
              return (
                <div key={segment.index} className="flex gap-3">
                  <span className="w-10 shrink-0 text-right text-muted select-none" aria-hidden>
                    {segment.index + 1}
                  </span>
                  <span
                    className={joinClasses(
                      'whitespace-pre-wrap break-all',
                      emphasis === 'key' && 'font-bold text-brand',
                      emphasis === 'adjustment' && 'text-warn',
                    )}
                  >
                    {segment.text}
                  </span>
                </div>
              );
            })}
          </pre>
          <p className="mt-1 text-xs text-muted">
            {claim.fileName} · segments {first}–{last}
          </p>
        </div>
      </div>
    </div>
  );
}
