/** The layer over the whole window while files are dragged over the loaded view. */
export function DropOverlay() {
  return (
    <div
      data-slot="drop-overlay"
      aria-hidden="true"
      className="pointer-events-none fixed inset-0 z-50 flex items-center justify-center bg-brand/20 backdrop-blur-sm"
    >
      <div className="rounded-2xl border-2 border-dashed border-brand bg-card px-10 py-8 text-lg font-semibold text-brand shadow-lg">
        Drop files to parse locally
      </div>
    </div>
  );
}
