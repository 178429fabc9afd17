import { Badge } from '../kit/Badge';
import { itemTypeTone } from './itemTypeTones';

export function ItemTypeBadge({ type, label }: { type: string; label: string }) {
  return (
    <Badge tone={itemTypeTone(type)} data-slot="item-type-badge" data-type={type}>
      {label}
    </Badge>
  );
}
