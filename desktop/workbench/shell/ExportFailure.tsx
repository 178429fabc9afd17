import { TriangleAlert, X } from 'lucide-react';

/**
 * An export that could not be written or saved, with its reason: held in
 * the corner of the window, so it shows wherever the export was started.
 */
export function ExportFailure({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div
      role="alert"
      data-slot="export-failure"
      className="selectable fixed bottom-4 left-4 z-40 flex max-w-[min(32rem,calc(100vw-2rem))] items-start gap-3 rounded-xl border border-bad/30 bg-bad-soft px-4 py-3 text-sm text-bad shadow-lg"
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
