import { Badge } from '../kit/Badge';

/** The days left to a deadline: expired, urgent (≤ 14), soon (≤ 30) or plain. */
export function DeadlineBadge({ daysLeft }: { daysLeft: number | null | undefined }) {
  if (daysLeft === null || daysLeft === undefined)
    return (
      <span data-slot="deadline-badge" className="text-muted">
        —
      </span>
    );
  if (daysLeft < 0)
    return (
      <Badge tone="neutral" data-slot="deadline-badge">
        Expired {Math.abs(daysLeft)}d ago
      </Badge>
    );
  if (daysLeft <= 14)
    return (
      <Badge tone="bad" data-slot="deadline-badge">
        {daysLeft}d left
      </Badge>
    );
  if (daysLeft <= 30)
    return (
      <Badge tone="warn" data-slot="deadline-badge">
        {daysLeft}d left
      </Badge>
    );
  return (
    <span data-slot="deadline-badge" className="text-xs text-muted">
      {daysLeft}d
    </span>
  );
}
