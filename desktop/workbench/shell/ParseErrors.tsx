export interface ParseError {
  name: string;
  message: string;
}

export function ParseErrors({ errors }: { errors: readonly ParseError[] }) {
  return (
    <div
      data-slot="parse-errors"
      className="selectable rounded-xl border border-bad/30 bg-bad-soft px-4 py-3 text-sm text-bad"
    >
      {errors.map((error, index) => (
        <div key={index} data-slot="parse-error">
          <b>{error.name}:</b> {error.message}
        </div>
      ))}
    </div>
  );
}
