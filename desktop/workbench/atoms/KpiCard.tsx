import type { ReactNode } from 'react';

import { Card } from '../kit/Card';
import { joinClasses } from '../kit/joinClasses';
import { Money } from './Money';

export type KpiTone = 'ok' | 'bad' | 'warn' | 'brand';

const toneText: Record<KpiTone, string> = { ok: 'text-ok', bad: 'text-bad', warn: 'text-warn', brand: 'text-brand' };

export interface KpiCardProps {
  label: ReactNode;
  /** An amount in cents; shown as money. */
  cents?: number | null;
  /** A plain value, shown when no amount is given. */
  value?: ReactNode;
  tone?: KpiTone;
  hint?: ReactNode;
  className?: string;
}

export function KpiCard({ label, cents, value, tone, hint, className }: KpiCardProps) {
  const toneClass = tone ? toneText[tone] : undefined;
  return (
    <Card data-slot="kpi-card" className={joinClasses('p-4', className)}>
      <div data-slot="kpi-label" className="text-sm text-muted">
        {label}
      </div>
      <div data-slot="kpi-value" className={joinClasses('mt-1 text-xl font-semibold tabular-nums', toneClass)}>
        {cents !== undefined ? <Money cents={cents} className={toneClass} /> : value}
      </div>
      {hint !== undefined && hint !== null && (
        <div data-slot="kpi-hint" className="mt-1 text-sm text-muted">
          {hint}
        </div>
      )}
    </Card>
  );
}
