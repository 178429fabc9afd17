import { TriangleAlert, X } from 'lucide-react';

/** An export that could not be written or saved, with its reason. */
export function ExportFailure({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div
      role="alert"
      data-slot="export-failure"
      className="selectable flex items-start gap-3 rounded-xl border border-bad/30 bg-bad-soft px-4 py-3 text-sm text-bad"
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
