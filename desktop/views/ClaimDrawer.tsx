// The claim drawer: a modal sheet along the right edge, open while the
// workbench names a claim and the engine finds it among the loaded files.
import { X } from 'lucide-react';
import { Dialog } from 'radix-ui';
import { type ReactNode, useEffect, useState } from 'react';

import { type AnalysisId, type ClaimDetail, useEngineQuery } from '../engine';
import { ClaimDetailView } from './claims/ClaimDetailView';

export interface ClaimDrawerProps {
  claimId: string | null;
  onClose: () => void;
  /** The analysis whose line outcomes to show; none shows the claim alone. */
  analysisId: AnalysisId | null;
  /** Changes whenever the engine's Redactor is replaced (new files in scope, masking), so the claim is read again. */
  redactorVersion?: number;
  /** The claim's document actions, when the program offers them. */
  actions?: (claim: ClaimDetail) => ReactNode;
}

interface Pin {
  claimId: string;
  fileHandle: number;
}

export function ClaimDrawer({ claimId, onClose, analysisId, redactorVersion = 0, actions }: ClaimDrawerProps) {
  const query = useEngineQuery('claimDetail', claimId === null ? null : { analysisId, claimId }, [
    claimId,
    analysisId,
    redactorVersion,
  ]);
  const found = claimId !== null && query.data !== null && query.data.claimId === claimId ? query.data : null;

  // The file a claim was opened from. Ids come again when files are replaced,
  // so the same id found in another file is another claim: the sheet closes
  // rather than show it, and the stale id is given up.
  const [pin, setPin] = useState<Pin | null>(null);
  let openedFrom = pin !== null && pin.claimId === claimId ? pin : null;
  if (found && openedFrom === null) openedFrom = { claimId: found.claimId, fileHandle: found.fileHandle };
  if (openedFrom?.claimId !== pin?.claimId || openedFrom?.fileHandle !== pin?.fileHandle) setPin(openedFrom);
  const stale = found !== null && openedFrom !== null && openedFrom.fileHandle !== found.fileHandle;
  const shown = stale ? null : found;

  useEffect(() => {
    if (stale) onClose();
  }, [stale, onClose]);

  return (
    <Dialog.Root open={shown !== null} onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay data-slot="drawer-backdrop" className="fixed inset-0 z-40 bg-black/30" />
        <Dialog.Content
          data-slot="claim-drawer"
          className="fixed inset-y-0 right-0 z-50 w-[min(1100px,100vw)] overflow-y-auto border-l border-line bg-bg p-6 shadow-2xl focus:outline-none"
        >
          {shown && <ClaimDetailView claim={shown} actions={actions?.(shown)} />}
          <Dialog.Close
            aria-label="Close"
            className="absolute top-4 right-4 inline-flex size-8 items-center justify-center rounded-lg border border-line bg-card text-muted hover:bg-subtle hover:text-fg focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
          >
            <X aria-hidden className="size-4" />
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
