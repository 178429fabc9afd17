import { formatCount } from '../atoms/count';
import { Button } from '../kit/Button';
import { Card } from '../kit/Card';

export interface VaultBannerProps {
  restored: boolean;
  workspaces: number;
  templates: number;
  onOpen: () => void;
}

const plural = (n: number) => (n === 1 ? '' : 's');

export function VaultBanner({ restored, workspaces, templates, onOpen }: VaultBannerProps) {
  const title = restored
    ? `Encrypted vault restored (${formatCount(workspaces)} workspace${plural(workspaces)}${
        templates > 0 ? `, ${formatCount(templates)} PM CSV template${plural(templates)}` : ''
      })`
    : 'Encrypted local vault detected on this browser';
  return (
    <Card
      data-slot="vault-banner"
      className="flex flex-wrap items-center justify-between gap-3 border-brand/30 bg-brand-soft p-4"
    >
      <div>
        <p className="font-bold">{title}</p>
        <p className="mt-0.5 text-sm text-muted">
          {restored
            ? 'Your saved client TIN workspaces, fee schedules, and custom PM CSV templates are active for files you drop now.'
            : 'Unlock your vault before dropping files so saved client TIN workspaces, fee schedules, and custom PM CSV templates apply automatically.'}
        </p>
      </div>
      <Button variant={restored ? 'secondary' : 'primary'} size="sm" onClick={onOpen}>
        {restored ? 'Manage / import' : 'Unlock vault'}
      </Button>
    </Card>
  );
}
