// One ERA payment of the payments and bank view: who paid whom, its own
// tie-out (BPR02 against ΣCLP04 − ΣPLB), its bank match, its provider-level
// adjustments and the balancing journal entry.
import type { DepositMatch } from '../core/types';
import type { PaymentCard } from '../engine/protocol';
import { Badge, Button, Card, formatCount, Money } from '../workbench/kit';
import type { BadgeTone } from '../workbench/kit';
import { amountCell, BankTable, cell } from './BankTable';
import { plainDollars } from './plainDollars';

export type CopyState = 'copied' | 'failed' | null;

function bankBadge(match: DepositMatch): { text: string; tone: BadgeTone } {
  switch (match.status) {
    case 'matched_trace':
      return { text: 'Bank matched (TRN02 exact) ✓', tone: 'ok' };
    case 'matched_amount_date':
      return { text: 'Low-confidence ($ + date)', tone: 'brand' };
    case 'multiple_candidates':
      return {
        text: `Multiple bank candidates (${formatCount(match.candidates?.length ?? 0)}) — review`,
        tone: 'warn',
      };
    case 'amount_mismatch':
      return { text: `Bank diff ${plainDollars(match.diffCents)}`, tone: 'warn' };
    case 'missing_deposit':
      return { text: 'No bank deposit found', tone: 'bad' };
  }
}

function Figure({ label, cents }: { label: string; cents: number }) {
  return (
    <div data-slot="figure" className="rounded-lg border border-line bg-subtle px-3 py-2">
      <div className="text-xs text-muted">{label}</div>
      <Money cents={cents} className="text-base font-semibold" />
    </div>
  );
}

export interface PaymentCardViewProps {
  payment: PaymentCard;
  /** Absent while no bank deposit is loaded. */
  match?: DepositMatch;
  copyState: CopyState;
  onCopy: () => void;
}

export function PaymentCardView({ payment: p, match, copyState, onCopy }: PaymentCardViewProps) {
  const bank = match ? bankBadge(match) : null;
  return (
    <Card data-slot="payment-card" data-payment={p.id} className="p-5">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0 space-y-1">
          <div className="font-semibold">{p.payerName || 'Unknown payer'}</div>
          <div className="text-sm break-words text-muted">
            {p.fileName} · ST {p.controlNumber} · {p.version} · {p.method || '—'} · Trace{' '}
            <span className="font-mono text-fg">{p.trace}</span> · Paid {p.paymentDate || '—'}
          </div>
          <div className="text-sm text-muted">
            Payee: {p.payeeName} · NPI {p.payeeId}
            {p.payeeTin ? ` · TIN ${p.payeeTin}` : ''}
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {p.totals.balanced ? (
            <Badge tone="ok">Tied out to the penny ✓</Badge>
          ) : (
            <Badge tone="bad">Out of balance by {plainDollars(p.totals.diff)}</Badge>
          )}
          {bank && (
            <Badge tone={bank.tone} data-slot="bank-badge">
              {bank.text}
            </Badge>
          )}
        </div>
      </div>

      <div className="mt-4 grid grid-cols-2 gap-3 md:grid-cols-4">
        <Figure label={`ΣCLP04 (${formatCount(p.claims)} claims)`} cents={p.totals.sumClaimPaid} />
        <Figure label="− ΣPLB" cents={p.totals.sumPlb} />
        <Figure label="= expected" cents={p.totals.expectedPayment} />
        <Figure label={`BPR02 ${p.creditDebit === 'D' ? '(debit)' : ''}`.trim()} cents={p.netAmount} />
      </div>

      {p.plbs.length > 0 && (
        <>
          <BankTable columns={['PLB reason', 'Reference', 'Fiscal period', 'Amount']}>
            {p.plbs.map((row, i) => (
              <tr key={i} className="border-t border-line">
                <td className={cell}>
                  <span className="font-mono">{row.reason}</span>{' '}
                  {row.label && <span className="text-muted">· {row.label}</span>}
                </td>
                <td className={`${cell} font-mono`}>
                  {row.reference ? row.reference : <Badge tone="warn">missing</Badge>}
                </td>
                <td className={cell}>{row.fiscalPeriodDate}</td>
                <td className={amountCell}>
                  <Money cents={row.amount} />
                </td>
              </tr>
            ))}
          </BankTable>
          {p.journal !== null && (
            <div data-slot="journal" className="mt-4 rounded-lg border border-line bg-subtle p-3">
              <div className="flex flex-wrap items-center justify-between gap-2">
                <div className="text-sm font-medium">
                  PLB Suspense / Balancing Journal Entry (for PM / QuickBooks — avoids A/R double-counting)
                </div>
                <div className="flex items-center gap-2">
                  {copyState === 'failed' && (
                    <span role="alert" className="text-xs text-bad">
                      Could not copy to the clipboard.
                    </span>
                  )}
                  <Button variant="secondary" size="sm" onClick={onCopy}>
                    {copyState === 'copied' ? 'Copied ✓' : 'Copy journal entry'}
                  </Button>
                </div>
              </div>
              <pre className="mt-2 font-mono text-xs break-words whitespace-pre-wrap">{p.journal}</pre>
            </div>
          )}
        </>
      )}

      {p.issues.length > 0 && (
        <ul className="mt-4 space-y-2">
          {p.issues.map((issue, i) => (
            <li
              key={i}
              className={
                issue.severity === 'error'
                  ? 'rounded-lg bg-bad-soft px-3 py-2 text-sm text-bad'
                  : 'rounded-lg bg-warn-soft px-3 py-2 text-sm text-warn'
              }
            >
              <div>⚠ {issue.message}</div>
              {issue.hint && <div className="mt-0.5 text-xs opacity-90">{issue.hint}</div>}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
