// The open item's detail: why it was flagged, what to do, the codes, the
// evidence, and the user's decisions (two amounts, a note, the actions).
import { ExternalLink } from 'lucide-react';
import { type ReactNode, useId, useState } from 'react';

import { tryParseCents } from '../../core';
import type { QueueRow } from '../../engine';
import { codes } from '../../codes/tables';
import { Badge, Button, Money } from '../../workbench/kit';
import { labelOf, labelTables } from '../labels';
import { plainDollars } from '../format';
import {
  amountBoxText,
  commitAmount,
  type AmountField,
  type ItemStates,
  nowIso,
  readAmountBox,
  setNote,
  type StatesUpdate,
} from './decisions';
import { codeLines, evidenceTone, scoreText } from './rows';

export interface QueueDetailProps {
  row: QueueRow;
  items: ItemStates;
  setItems: (update: StatesUpdate) => void;
  onOpenClaim?: (claimId: string) => void;
  /** The item's document actions, when the program offers them. */
  actions?: ReactNode;
}

const boxClasses =
  'h-10 w-full rounded-lg border border-line bg-card px-3 text-sm text-fg placeholder:text-muted/70 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand';

function AmountBox({
  label,
  field,
  placeholder,
  row,
  items,
  setItems,
}: {
  label: string;
  field: AmountField;
  placeholder: string;
} & Pick<QueueDetailProps, 'row' | 'items' | 'setItems'>) {
  const id = useId();
  // Kept as typed: what the box last held, not what was stored.
  const [text, setText] = useState(() => amountBoxText(items[row.key]?.[field]));
  const commit = () => {
    const update = commitAmount(items, row.key, field, readAmountBox(text, tryParseCents), nowIso);
    if (update) setItems(update);
  };
  return (
    <div className="min-w-0 flex-1">
      <label htmlFor={id} className="mb-1 block text-xs font-medium text-muted">
        {label}
      </label>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        value={text}
        placeholder={placeholder}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        className={`${boxClasses} font-mono tabular-nums`}
      />
    </div>
  );
}

export function QueueDetail({ row, items, setItems, onOpenClaim, actions }: QueueDetailProps) {
  const lookup = codes();
  const labels = labelTables();
  const lines = codeLines(row.codes, lookup);
  const notesId = useId();
  const [note, setNoteText] = useState(() => items[row.key]?.note ?? '');

  return (
    <div data-slot="queue-detail" className="selectable grid gap-5 lg:grid-cols-3">
      <div className="space-y-3 text-sm lg:col-span-2">
        <p data-slot="item-reason">{row.reason}</p>
        <p>
          <span className="font-semibold">Next step:</span> {row.nextStep}
        </p>
        {lines.length > 0 && (
          // The codes in a column of their own; a long text wraps under its own start, not under the code.
          <ul className="space-y-1" data-slot="code-lines">
            {lines.map((line) => (
              <li key={line.code} data-slot="code-line" className="flex items-baseline gap-1.5">
                <span className="min-w-[6ch] shrink-0 font-mono font-semibold">{line.code}</span>
                <span className="min-w-0 flex-1" data-slot="code-text">
                  — {line.text}
                  {line.patientResponsibility && <span className="text-muted"> (patient responsibility)</span>}
                  {line.scenario && (
                    <Badge tone="brand" className="ml-1.5 align-text-bottom">
                      {line.scenario}
                    </Badge>
                  )}
                </span>
              </li>
            ))}
          </ul>
        )}
        <div className="flex flex-wrap items-center gap-x-2 gap-y-1 text-xs text-muted" data-slot="evidence">
          <Badge tone={evidenceTone(row.evidenceTier)}>
            Evidence: {labelOf(labels.evidenceTierLabels, row.evidenceTier)}
          </Badge>
          <span>
            Expected allowed: <Money cents={row.expected} /> · Allowed on ERA: <Money cents={row.allowed} /> · Rule:{' '}
            {row.ruleLabel} · {scoreText(row.score)}
          </span>
        </div>
      </div>

      <div className="space-y-3">
        <div className="flex gap-3">
          <AmountBox
            label="Confirmed variance ($)"
            field="confirmedCents"
            placeholder={plainDollars(row.recoverable)}
            row={row}
            items={items}
            setItems={setItems}
          />
          <AmountBox
            label="Actual recovered ($)"
            field="recoveredCents"
            placeholder="0.00"
            row={row}
            items={items}
            setItems={setItems}
          />
        </div>
        <div>
          <label htmlFor={notesId} className="sr-only">
            Notes
          </label>
          <textarea
            id={notesId}
            rows={3}
            value={note}
            placeholder="Notes (kept in this tab, or in your encrypted vault)"
            onChange={(event) => {
              setNoteText(event.target.value);
              setItems(setNote(row.key, event.target.value, nowIso));
            }}
            className={`${boxClasses} h-auto resize-y py-2`}
          />
        </div>
        <div className="flex flex-wrap gap-2">
          {row.claimId !== undefined && onOpenClaim && (
            <Button variant="secondary" size="sm" onClick={() => onOpenClaim(row.claimId as string)}>
              <ExternalLink aria-hidden className="size-4" />
              Open claim &amp; raw X12
            </Button>
          )}
          {actions}
        </div>
      </div>
    </div>
  );
}
