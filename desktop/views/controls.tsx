// Controls the list views share: the search box, a labelled select, a
// table's header row and the line shown when the engine could not answer.
import { Search } from 'lucide-react';

import { joinClasses } from '../workbench/kit';

/** A box or select without its height. */
export const controlBase =
  'rounded-lg border border-line bg-card px-2.5 text-sm text-fg placeholder:text-muted/70 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand';
export const controlClasses = `${controlBase} h-9`;

export function SearchBox({
  label,
  placeholder,
  value,
  onChange,
  className,
  tall = false,
}: {
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  className?: string;
  /** 2.5rem high instead of 2.25rem. */
  tall?: boolean;
}) {
  return (
    <label className={joinClasses('relative', className)}>
      <Search
        aria-hidden
        className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted"
      />
      <input
        type="text"
        aria-label={label}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        placeholder={placeholder}
        className={joinClasses(controlBase, tall ? 'h-10' : 'h-9', 'w-full pl-8')}
      />
    </label>
  );
}

export function FilterSelect<T extends string>({
  label,
  value,
  onChange,
  options,
}: {
  label: string;
  value: T;
  onChange: (value: T) => void;
  options: readonly { value: T; label: string }[];
}) {
  return (
    <label className="flex items-center gap-2 text-sm text-muted">
      {label}
      <select
        aria-label={label}
        value={value}
        onChange={(e) => onChange(e.target.value as T)}
        className={joinClasses(controlClasses, 'max-w-[15rem]')}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A header row; the columns named in `right` hold amounts and align right. */
export function HeaderRow({
  columns,
  right,
  cellClassName = 'px-3',
}: {
  columns: readonly string[];
  right: readonly string[];
  /** The cells' side padding, as the body rows have it. */
  cellClassName?: string;
}) {
  return (
    <tr>
      {columns.map((column) => (
        // Cut like the body cells when the column is too narrow, whole on hover.
        <th
          key={column}
          scope="col"
          title={column}
          className={joinClasses(cellClassName, 'truncate py-2.5 font-medium', right.includes(column) && 'text-right')}
        >
          {column}
        </th>
      ))}
    </tr>
  );
}

export function ReadError({ what, error }: { what: string; error: Error | null }) {
  if (!error) return null;
  return (
    <p role="alert" className="rounded-lg border border-bad/30 bg-bad-soft px-3 py-2 text-sm text-bad">
      {what} could not be read: {error.message}
    </p>
  );
}
