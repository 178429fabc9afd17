// The pieces a windowed table shares: its fixed column widths, the rows of a
// block the engine has not answered yet, and the answered rows by position.
import { useMemo } from 'react';

export function ColumnWidths({
  columns,
  widths,
}: {
  columns: readonly string[];
  widths: readonly (string | number)[];
}) {
  return (
    <colgroup>
      {widths.map((width, i) => (
        <col key={columns[i]} style={{ width }} />
      ))}
    </colgroup>
  );
}

/** A row on screen whose record is still being asked for. */
export function WaitRow({ height }: { height: number }) {
  return <tr aria-hidden style={{ height }} className="border-t border-line" />;
}

/** The rows of the last page answered, by their position in the whole list. */
export function useRowsByIndex<R>(page: { offset: number; rows: readonly R[] } | null): Map<number, R> {
  return useMemo(() => {
    const map = new Map<number, R>();
    page?.rows.forEach((row, i) => map.set(page.offset + i, row));
    return map;
  }, [page]);
}
