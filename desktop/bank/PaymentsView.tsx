// The "Payments & bank" tab: every ERA payment of the workspace with its own
// tie-out and, once bank statements are imported, whether its money reached
// the bank; the bank credits no ERA explains; the claims that may be owed
// prompt-pay interest; and the deposit CSV and IIF exports. Statements are
// read in the engine and never stored; the deposits belong to the active
// workspace and are held by the workbench. The payment cards are asked of the
// engine a block at a time, each with its bank match, and only those on
// screen are drawn.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { ChangeEvent, ReactNode } from 'react';

import { saveOutputFile } from '../bridge/save';
import { saveFailureText } from '../exports/saveExport';
import type { BankDeposit, PromptPayCandidate } from '../core/types';
import type { DepositTarget } from '../workbench/deposits';
import type { AnalysisId, ExportRequest, FileNote, PaymentPage, StatementText } from '../engine/protocol';
import { useEngine, useEngineQuery } from '../engine/react';
import { Badge, Button, Card, formatCount, Money } from '../workbench/kit';
import type { BadgeTone } from '../workbench/kit';
import { ReadError } from '../views/controls';
import { pageAround } from '../views/useRowWindow';
import { useRowsByIndex } from '../views/windowRows';
import { amountCell, BankTable, cell } from './BankTable';
import { useCardWindow } from './cardWindow';
import { PaymentCardView } from './PaymentCardView';
import { statementText } from './statementText';
import type { CopyState } from './PaymentCardView';

export type DepositsUpdate = BankDeposit[] | ((current: BankDeposit[]) => BankDeposit[]);

export interface PaymentsViewProps {
  /** The current analysis; the view asks again whenever it (and so the scope) changes. */
  analysisId: AnalysisId | null;
  /** Whether masking is on. */
  masked: boolean;
  /** Changes whenever the engine's Redactor is replaced: the masked texts are asked again. */
  redactorVersion: number;
  /** The active workspace's imported deposits. */
  deposits: BankDeposit[];
  setDeposits: (update: DepositsUpdate) => void;
  /** The active workspace, whose deposits these are. */
  workspaceId: string;
  workspaceName: string;
  /**
   * Adds a statement's deposits to the workspace that was active when it
   * was chosen; false when that workspace has been removed since (the
   * workbench then says so).
   */
  addDeposits: (target: DepositTarget, deposits: BankDeposit[]) => boolean;
  promptPayCandidates: PromptPayCandidate[];
  /** The current UTC date (YYYY-MM-DD); the export names carry it. */
  today?: () => string;
}

const noCandidates: PromptPayCandidate[] = [];
const promptPayRows = 20;
const copiedMs = 2000;
// Cards are asked in blocks of this many; a screen shows three to six.
const cardBlock = 20;
// A card with no adjustments, and the space between cards (space-y-4).
const cardEstimate = 190;
const cardGap = 16;

function utcToday(): string {
  return new Date().toISOString().slice(0, 10);
}

function CounterBadge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return (
    <Badge tone={tone} data-slot="counter">
      {children}
    </Badge>
  );
}

export function PaymentsView({
  analysisId,
  masked,
  redactorVersion,
  deposits,
  setDeposits,
  workspaceId,
  workspaceName,
  addDeposits,
  promptPayCandidates = noCandidates,
  today = utcToday,
}: PaymentsViewProps) {
  const engine = useEngine();
  const picker = useRef<HTMLInputElement>(null);
  const latestWorkspace = useRef(workspaceId);
  useEffect(() => {
    latestWorkspace.current = workspaceId;
  });
  const [message, setMessage] = useState('');
  const [failure, setFailure] = useState('');
  const [statementNotes, setStatementNotes] = useState<FileNote[]>([]);
  const [copy, setCopy] = useState<{ id: string; state: CopyState } | null>(null);
  // Each copy owns its timer; all of them end with the view.
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const hasDeposits = deposits.length > 0;
  const tie = useEngineQuery('tieOut', hasDeposits ? { analysisId: analysisId ?? 0, deposits } : null, [
    analysisId,
    deposits,
  ]);
  // A tie-out of the analysis shown; while the first one of an analysis is
  // on its way the cards keep what they showed.
  const tieOut = hasDeposits && tie.data?.analysisId === analysisId ? tie.data : null;
  const waitingForTie = hasDeposits && tieOut === null;

  const box = useRef<HTMLDivElement>(null);
  const [known, setKnown] = useState<number | null>(null);
  const layout = useCardWindow(box, {
    total: known ?? 1,
    estimate: cardEstimate + cardGap,
    listKey: analysisId,
  });
  const block = pageAround(layout.window, cardBlock);
  const query = useEngineQuery(
    'paymentsPage',
    analysisId === null || waitingForTie
      ? null
      : { analysisId, tieOutId: tieOut?.tieOutId ?? null, offset: block.offset, limit: block.limit },
    [analysisId, tieOut?.tieOutId, block.offset, block.limit, redactorVersion],
  );
  const [lastPage, setLastPage] = useState<PaymentPage | null>(null);
  if (query.data && query.data !== lastPage) setLastPage(query.data);
  const page = query.data ?? (waitingForTie ? lastPage : null);
  if (page && page.analysisId === analysisId && known !== page.total) setKnown(page.total);
  const rowsByIndex = useRowsByIndex(page);

  const unmatchedTraces = useMemo(() => (tieOut?.unmatchedDeposits ?? []).map((d) => d.trace), [tieOut]);
  const traceTokens = useEngineQuery(
    'tokens',
    unmatchedTraces.length ? { kind: 'trace', values: unmatchedTraces } : null,
    [redactorVersion, unmatchedTraces.join('\n')],
  );
  const shownCandidates = promptPayCandidates.slice(0, promptPayRows);
  const pcns = shownCandidates.map((c) => c.pcn);
  const pcnTokens = useEngineQuery('tokens', pcns.length ? { kind: 'pcn', values: pcns } : null, [
    redactorVersion,
    pcns.join('\n'),
  ]);

  async function importStatements(event: ChangeEvent<HTMLInputElement>) {
    const input = event.currentTarget;
    const picked = Array.from(input.files ?? []);
    input.value = '';
    if (picked.length === 0) return;
    // The deposits belong to the workspace the statement was chosen in, even
    // when another one is active by the time it has been read.
    const target: DepositTarget = {
      workspaceId,
      workspaceName,
      fileNames: picked.map((file) => file.name),
    };
    const files: StatementText[] = [];
    try {
      for (const file of picked) files.push({ name: file.name, text: await statementText(file) });
    } catch {
      // A file that cannot be read ends the import: nothing of this pick is added.
      return;
    }
    try {
      const { deposits: read, notes } = await engine.call('loadStatement', { files });
      setStatementNotes(notes);
      if (read.length > 0) {
        if (!addDeposits(target, read)) {
          setMessage('');
          return;
        }
        const elsewhere = target.workspaceId === latestWorkspace.current ? '' : ` into “${target.workspaceName}”`;
        setMessage(`Loaded ${formatCount(read.length)} bank deposit(s) locally (0 bytes uploaded)${elsewhere}.`);
      } else {
        setMessage('No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.');
      }
      setFailure('');
    } catch (error) {
      setFailure(`The statement could not be read: ${error instanceof Error ? error.message : String(error)}`);
    }
  }

  async function exportFile(kind: ExportRequest['kind']) {
    try {
      const file = await engine.call('exportFile', { kind, today: today() } as ExportRequest);
      const refused = await saveOutputFile(file.name, file.bytes, file.mediaType);
      setFailure(refused === null ? '' : saveFailureText(refused));
    } catch (error) {
      setFailure(`The export could not be built: ${error instanceof Error ? error.message : String(error)}`);
    }
  }

  function copyJournal(id: string, text: string) {
    const mark = (state: CopyState) => {
      setCopy({ id, state });
      // Two seconds on, the mark goes if it is still this payment's.
      const t = setTimeout(() => {
        timers.current.delete(t);
        setCopy((now) => (now?.id === id ? null : now));
      }, copiedMs);
      timers.current.add(t);
    };
    const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
    if (!clipboard?.writeText) {
      mark('failed');
      return;
    }
    clipboard.writeText(text).then(
      () => mark('copied'),
      () => mark('failed'),
    );
  }

  const total = page ? page.total : 0;
  const fileNotes = page?.fileNotes ?? [];
  const { start, end } = layout.window;
  const shown = Array.from({ length: Math.max(0, Math.min(end, total) - start) }, (_, i) => start + i);
  const unmatched = tieOut?.unmatchedDeposits ?? [];

  return (
    <div data-slot="payments-view" className="space-y-4">
      <Card className="p-5">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div className="min-w-72 flex-1 basis-md space-y-1">
            <h2 className="text-lg font-semibold">Bank statement tie-out (CSV / BAI2 ↔ TRN02) &amp; QuickBooks</h2>
            <p className="max-w-2xl text-sm text-muted">
              Import a bank statement CSV or BAI2 file to verify every 835 EFT actually landed in your operating
              account. Exports contain zero PHI.
            </p>
          </div>
          <div className="flex flex-wrap items-center justify-end gap-2">
            <input
              ref={picker}
              type="file"
              multiple
              accept=".csv,.bai,.bai2,.txt"
              className="hidden"
              data-slot="statement-picker"
              onChange={(e) => void importStatements(e)}
            />
            <Button variant="secondary" size="sm" onClick={() => picker.current?.click()}>
              + Import Bank CSV / BAI2
            </Button>
            {hasDeposits && (
              <Button variant="ghost" size="sm" onClick={() => setDeposits([])}>
                Clear bank ({formatCount(deposits.length)})
              </Button>
            )}
            <Button variant="secondary" size="sm" onClick={() => void exportFile('depositCsv')}>
              Export QBO CSV
            </Button>
            <Button variant="secondary" size="sm" onClick={() => void exportFile('iif')}>
              Export QuickBooks .iif
            </Button>
          </div>
        </div>
        {message && (
          <p role="status" className="mt-3 text-sm text-ok">
            {message}
          </p>
        )}
        {failure && (
          <p role="alert" className="mt-3 text-sm text-bad">
            {failure}
          </p>
        )}
        {statementNotes.length > 0 && (
          <ul className="mt-2 space-y-1 text-sm text-warn" data-slot="statement-notes">
            {statementNotes.map((note, i) => (
              <li key={i}>
                <span className="font-medium">{note.fileName}</span>: {note.message}
              </li>
            ))}
          </ul>
        )}
        {tieOut && (
          <div className="mt-3 flex flex-wrap gap-2" data-slot="counters">
            <CounterBadge tone="ok">Exact / matched: {formatCount(tieOut.matchedCount)}</CounterBadge>
            {tieOut.lowConfidenceCount > 0 && (
              <CounterBadge tone="brand">
                Low-confidence ($ + date): {formatCount(tieOut.lowConfidenceCount)}
              </CounterBadge>
            )}
            {tieOut.ambiguousCount > 0 && (
              <CounterBadge tone="warn">
                Multiple candidates (review): {formatCount(tieOut.ambiguousCount)}
              </CounterBadge>
            )}
            {tieOut.missingDepositCount > 0 && (
              <CounterBadge tone="bad">
                ERA with NO bank deposit: {formatCount(tieOut.missingDepositCount)}
              </CounterBadge>
            )}
            {tieOut.mismatchCount > 0 && (
              <CounterBadge tone="warn">Amount mismatch: {formatCount(tieOut.mismatchCount)}</CounterBadge>
            )}
            {tieOut.duplicateDepositsCount > 0 && (
              <CounterBadge tone="warn">Duplicate bank rows: {formatCount(tieOut.duplicateDepositsCount)}</CounterBadge>
            )}
            {unmatched.length > 0 && (
              <CounterBadge tone="neutral">Bank deposits without ERA: {formatCount(unmatched.length)}</CounterBadge>
            )}
          </div>
        )}
      </Card>

      <ReadError what="The payments" error={query.error} />
      {page && total === 0 && <Card className="p-5 text-sm text-muted">No ERA payments in this workspace.</Card>}
      <div
        ref={box}
        data-slot="payments-scroll"
        data-listed={total}
        aria-busy={query.loading}
        // A list of one block is drawn whole, in the page's own scroll; a
        // longer one scrolls in its own box.
        className={total > cardBlock ? 'max-h-[max(480px,calc(100vh-220px))] overflow-auto overscroll-contain' : ''}
      >
        {start > 0 && <div aria-hidden style={{ height: layout.before }} />}
        {shown.map((index) => {
          const payment = rowsByIndex.get(index);
          if (!payment)
            return (
              <div
                key={`wait:${index}`}
                aria-hidden
                style={{ height: cardEstimate, marginBottom: cardGap }}
                className="rounded-xl border border-line bg-card"
              />
            );
          return (
            <div
              key={payment.id}
              ref={layout.measure(index)}
              style={{ paddingBottom: index < total - 1 ? cardGap : 0 }}
            >
              <PaymentCardView
                payment={payment}
                match={tieOut ? (payment.match ?? undefined) : undefined}
                copyState={copy?.id === payment.id ? copy.state : null}
                onCopy={() => payment.journal !== null && copyJournal(payment.id, payment.journal)}
              />
            </div>
          );
        })}
        {end < total && <div aria-hidden style={{ height: layout.after }} />}
      </div>

      {tieOut && unmatched.length > 0 && (
        <Card className="p-5" data-slot="unmatched-deposits">
          <h3 className="font-semibold">Bank deposits with no matching 835 ERA ({formatCount(unmatched.length)})</h3>
          <p className="mt-1 text-sm text-muted">
            Check your clearinghouse for missing ERAs corresponding to these EFT credits.
          </p>
          <BankTable columns={['Date', 'Trace / Ref', 'Description', 'Amount']}>
            {unmatched.map((d, i) => {
              const trace = traceTokens.data?.tokens[i] ?? (masked ? '' : d.trace);
              return (
                <tr key={i} className="border-t border-line">
                  <td className={cell}>{d.date || '—'}</td>
                  <td className={`${cell} font-mono`}>{d.trace ? trace : '—'}</td>
                  <td className={cell}>{d.description || d.fileName}</td>
                  <td className={amountCell}>
                    <Money cents={d.amount} />
                  </td>
                </tr>
              );
            })}
          </BankTable>
        </Card>
      )}

      {promptPayCandidates.length > 0 && (
        <Card className="p-5" data-slot="prompt-pay">
          <div className="flex flex-wrap items-start justify-between gap-2">
            <h3 className="font-semibold">
              Prompt-pay late interest check ({formatCount(promptPayCandidates.length)})
            </h3>
            <Badge tone="warn">Interest review</Badge>
          </div>
          <p className="mt-1 text-sm text-muted">
            Claims paid &gt;45 days after payer receipt (<code className="font-mono">DTM*050</code> →{' '}
            <code className="font-mono">BPR16</code>) with $0 <code className="font-mono">PLB*L6</code> /{' '}
            <code className="font-mono">AMT*I</code> interest paid. Check your state prompt-pay statute.
          </p>
          <BankTable columns={['Payer', 'PCN', 'Received (DTM*050)', 'Paid (BPR16)', 'Days elapsed', 'Paid']}>
            {shownCandidates.map((c, i) => (
              <tr key={c.claimId} className="border-t border-line">
                <td className={cell}>{c.payer}</td>
                <td className={`${cell} font-mono`}>{pcnTokens.data?.tokens[i] ?? (masked ? '' : c.pcn)}</td>
                <td className={cell}>{c.receivedDate}</td>
                <td className={cell}>{c.paymentDate}</td>
                <td className={`${cell} text-warn`}>{c.daysElapsed}d</td>
                <td className={amountCell}>
                  <Money cents={c.paid} />
                </td>
              </tr>
            ))}
          </BankTable>
        </Card>
      )}

      {fileNotes.length > 0 && (
        <Card className="p-5" data-slot="file-notes">
          <h3 className="font-semibold">File-level notes</h3>
          <ul className="mt-2 space-y-1 text-sm">
            {fileNotes.map((note, i) => (
              <li key={i}>
                <span className="font-medium">{note.fileName}</span>: {note.message}
              </li>
            ))}
          </ul>
        </Card>
      )}
    </div>
  );
}
