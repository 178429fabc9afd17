import type { HTMLAttributes, ReactNode } from 'react';

import { Card } from '../kit/Card';
import { joinClasses } from '../kit/joinClasses';
import { Money } from './Money';

export type KpiTone = 'ok' | 'bad' | 'warn' | 'brand' | 'muted';

const toneText: Record<KpiTone, string> = {
  ok: 'text-ok',
  bad: 'text-bad',
  warn: 'text-warn',
  brand: 'text-brand',
  muted: 'text-muted',
};

export interface KpiCardProps extends Omit<HTMLAttributes<HTMLDivElement>, 'children'> {
  label: ReactNode;
  /** An amount in cents; shown as money. */
  cents?: number | null;
  /** A plain value, shown when no amount is given. */
  value?: ReactNode;
  tone?: KpiTone;
  hint?: ReactNode;
}

/**
 * In a `kpiGrid` the label, the value and the hint of every card take the
 * rows of the grid (subgrid), so the values of a row of cards stand on one
 * line however many lines a label wraps to. The value never wraps: at 18
 * pixels an eight-figure sum fits a sixth of a 1280-pixel window.
 */
export function KpiCard({ label, cents, value, tone, hint, className, ...rest }: KpiCardProps) {
  const toneClass = tone ? toneText[tone] : undefined;
  return (
    <Card
      data-slot="kpi-card"
      {...rest}
      className={joinClasses('row-span-3 grid min-w-0 grid-rows-subgrid content-start gap-y-1 p-4', className)}
    >
      <div data-slot="kpi-label" className="text-sm text-muted">
        {label}
      </div>
      <div
        data-slot="kpi-value"
        className={joinClasses('text-lg font-semibold whitespace-nowrap tabular-nums 2xl:text-xl', toneClass)}
      >
        {cents !== undefined ? <Money cents={cents} className={toneClass} /> : value}
      </div>
      {hint !== undefined && hint !== null ? (
        <div data-slot="kpi-hint" className="text-sm text-muted">
          {hint}
        </div>
      ) : (
        <div aria-hidden />
      )}
    </Card>
  );
}

/**
 * The grid rows of key-figure cards stand in: three subgrid rows per card
 * row. Its row gap would also part each card's label from its value, so the
 * card rows are parted by the cards' margins instead.
 */
export const kpiGrid = 'grid gap-x-4 gap-y-0 -mt-4 [&>*]:mt-4';
