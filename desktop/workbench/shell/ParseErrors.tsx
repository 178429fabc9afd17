export interface ParseError {
  name: string;
  message: string;
  /** A note that is no failure (a file already loaded): shown apart, in the quiet colours. */
  info?: true;
}

function Lines({ lines, slot, className }: { lines: readonly ParseError[]; slot: string; className: string }) {
  if (lines.length === 0) return null;
  return (
    <div data-slot={slot} className={`selectable rounded-xl border px-4 py-3 text-sm ${className}`}>
      {lines.map((line, index) => (
        <div key={index} data-slot="parse-error">
          <b>{line.name}:</b> {line.message}
        </div>
      ))}
    </div>
  );
}

export function ParseErrors({ errors }: { errors: readonly ParseError[] }) {
  const notes = errors.filter((e) => e.info);
  const failures = errors.filter((e) => !e.info);
  return (
    <>
      <Lines lines={failures} slot="parse-errors" className="border-bad/30 bg-bad-soft text-bad" />
      <Lines lines={notes} slot="parse-notes" className="border-line bg-subtle/60 text-muted" />
    </>
  );
}
