import { formatCents } from '../../core/bindings';
import { joinClasses } from '../kit/joinClasses';

/** "—" for no amount, else the amount as "$1,234.56". */
export function moneyText(cents: number | null | undefined): string {
  return cents === null || cents === undefined ? '—' : formatCents(cents);
}

export function Money({ cents, className }: { cents: number | null | undefined; className?: string }) {
  const negative = typeof cents === 'number' && cents < 0;
  return (
    <span data-slot="money" className={joinClasses('font-mono tabular-nums', negative && 'text-bad', className)}>
      {moneyText(cents)}
    </span>
  );
}
