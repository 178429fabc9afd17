import type { ReactNode } from 'react';

import { formatCount } from '../atoms/count';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { ThemeToggle } from '../theme/ThemeToggle';
import { NetworkBadge } from './NetworkBadge';

export interface HeaderProps {
  maskPhi: boolean;
  onMaskPhi: (on: boolean) => void;
  /** The vault button's label; none hides it (something is loaded). */
  vaultLabel: string | null;
  onVault: () => void;
  loadedAt: number | null;
  /** Shown under the row (the demo banner). */
  children?: ReactNode;
}

export function vaultButtonLabel(restored: boolean, exists: boolean, workspaces: number): string {
  if (restored) return `Vault ready (${formatCount(workspaces)})`;
  return exists ? 'Unlock vault' : 'Vault / templates';
}

export function Header({ maskPhi, onMaskPhi, vaultLabel, onVault, loadedAt, children }: HeaderProps) {
  return (
    <header
      data-slot="header"
      data-drag-region=""
      className="wb-header sticky top-0 z-30 border-b border-line bg-card/95 backdrop-blur"
    >
      <div
        data-slot="header-row"
        data-drag-region=""
        className="mx-auto flex min-h-14 max-w-[160rem] flex-wrap items-center gap-x-4 gap-y-2 px-4 py-2 2xl:px-6"
      >
        <a
          href="/"
          aria-label="Quorvial"
          data-slot="brand"
          className="inline-flex items-center gap-2 rounded-md font-semibold focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
        >
          <img src="./favicon.svg" width={24} height={24} alt="" />
          <span>Quorvial</span>
        </a>
        <Badge tone="ok" data-slot="upload-badge">
          ● 0 bytes of file data uploaded
        </Badge>
        <NetworkBadge since={loadedAt} />
        <div data-slot="header-actions" className="ml-auto flex flex-wrap items-center gap-3">
          <label className="inline-flex cursor-pointer items-center gap-2 text-sm">
            <input
              type="checkbox"
              checked={maskPhi}
              onChange={(event) => onMaskPhi(event.target.checked)}
              className="size-4 accent-brand focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
            />
            Mask patient PHI
          </label>
          {vaultLabel !== null && (
            <Button variant="secondary" size="sm" onClick={onVault} data-slot="vault-button">
              {vaultLabel}
            </Button>
          )}
          <ThemeToggle />
        </div>
      </div>
      {children}
    </header>
  );
}
