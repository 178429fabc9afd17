import { LoaderCircle, TriangleAlert, X } from 'lucide-react';

import type { ExportStatus } from '../exportRuns';

/**
 * The toolbar's line for its exports: what is being built (with its share
 * done when known) and the last export that could not be written or saved,
 * with its reason. Nothing while no export runs long or has failed.
 */
export function ExportStatusLine({
  status,
  failure,
  onDismiss,
}: {
  status: ExportStatus | null;
  failure: string | null;
  onDismiss: () => void;
}) {
  if (status === null && failure === null) return null;
  return (
    <div data-slot="export-status" className="flex basis-full flex-wrap items-center justify-end gap-x-4 gap-y-2">
      {status !== null && (
        <div role="status" data-slot="export-building" className="inline-flex items-center gap-2 text-xs text-muted">
          <LoaderCircle aria-hidden className="size-3.5 animate-spin text-brand" />
          <span>{status.text}</span>
          {status.progress !== null && (
            <span
              role="progressbar"
              aria-label={status.text}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(status.progress * 100)}
              data-slot="export-progress"
              className="h-1.5 w-32 overflow-hidden rounded-full bg-subtle"
            >
              <span
                className="block h-full rounded-full bg-brand transition-[width] duration-150"
                style={{ width: `${(status.progress * 100).toFixed(1)}%` }}
              />
            </span>
          )}
        </div>
      )}
      {failure !== null && <ExportFailure text={failure} onDismiss={onDismiss} />}
    </div>
  );
}

/** An export that could not be written or saved, with its reason. */
export function ExportFailure({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div
      role="alert"
      data-slot="export-failure"
      className="selectable flex max-w-[min(40rem,100%)] items-start gap-2.5 rounded-lg border border-bad/30 bg-bad-soft px-3 py-2 text-sm text-bad"
    >
      <TriangleAlert aria-hidden className="mt-0.5 size-4 shrink-0" />
      <p className="min-w-0 flex-1">{text}</p>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={onDismiss}
        className="inline-flex size-6 shrink-0 items-center justify-center rounded-md hover:bg-bad/10 focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand"
      >
        <X aria-hidden className="size-4" />
      </button>
    </div>
  );
}
