// A number of days. Only a whole number within the field's range is stored;
// anything else shows what is allowed and the stored value stays. What is
// typed stays in the field while it has focus, so a number can be typed
// digit by digit through values that are not allowed yet.
import { useId, useState } from 'react';

export interface DayFieldProps {
  label: string;
  value: number;
  min: number;
  max: number;
  /** Stored when the field is emptied (or 0 is typed, when given as `zeroMeansEmpty`). */
  emptyValue: number;
  zeroMeansEmpty?: boolean;
  onChange: (value: number) => void;
  /** Renders the label beside the field (the default) or only as its accessible name. */
  visibleLabel?: boolean;
  /** Told what the field refuses (or null); the field then shows no message of its own. */
  onErrorChange?: (error: string | null) => void;
  className?: string;
}

export function dayFieldError(min: number, max: number): string {
  return `Enter a whole number from ${min} to ${max}.`;
}

/** The value to store for `text`, or null when it is not allowed. */
export function parseDays(
  text: string,
  { min, max, emptyValue, zeroMeansEmpty }: Omit<DayFieldProps, 'label' | 'value' | 'onChange'>,
): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return emptyValue;
  if (!/^[+-]?\d+$/.test(trimmed)) return null;
  const days = Number(trimmed);
  if (zeroMeansEmpty && days === 0) return emptyValue;
  return days >= min && days <= max ? days : null;
}

export function DayField(props: DayFieldProps) {
  const { label, value, min, max, onChange, visibleLabel = true, onErrorChange, className } = props;
  const id = useId();
  const [draft, setDraft] = useState<string | null>(null);
  const [error, setOwnError] = useState<string | null>(null);
  const setError = (next: string | null) => {
    setOwnError(next);
    onErrorChange?.(next && `${label}: ${next} Kept ${value}.`);
  };

  return (
    <div className={className} data-slot="day-field">
      <div className="flex items-center justify-between gap-4">
        {visibleLabel && (
          <label htmlFor={id} className="text-sm text-fg">
            {label}
          </label>
        )}
        <input
          id={id}
          type="number"
          inputMode="numeric"
          step={1}
          min={min}
          max={max}
          aria-label={visibleLabel ? undefined : label}
          aria-invalid={error ? true : undefined}
          aria-describedby={error && !onErrorChange ? `${id}-error` : undefined}
          value={draft ?? String(value)}
          onChange={(event) => {
            const text = event.target.value;
            setDraft(text);
            const days = parseDays(text, props);
            if (days === null) {
              setError(dayFieldError(min, max));
            } else {
              setError(null);
              if (days !== value) onChange(days);
            }
          }}
          onBlur={() => setDraft(null)}
          className={`h-9 w-24 shrink-0 rounded-lg border bg-card px-2 text-right text-sm text-fg tabular-nums focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand ${error ? 'border-bad' : 'border-line'}`}
        />
      </div>
      {error && !onErrorChange && (
        <p id={`${id}-error`} className="mt-1 text-right text-xs text-bad">
          {error} Kept {value}.
        </p>
      )}
    </div>
  );
}
