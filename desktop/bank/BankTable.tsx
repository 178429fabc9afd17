// The tables of the payments and bank view: a bordered frame, a muted head
// row and the body rows given; the last column (an amount) aligns right.
import type { ReactNode } from 'react';

export const cell = 'px-3 py-2';
export const amountCell = 'px-3 py-2 text-right';

export function BankTable({ columns, children }: { columns: string[]; children: ReactNode }) {
  return (
    <div className="mt-3 overflow-x-auto rounded-lg border border-line">
      <table className="w-full text-sm">
        <thead className="bg-subtle text-left text-xs text-muted">
          <tr>
            {columns.map((column, i) => (
              <th key={column} scope="col" className={`${i === columns.length - 1 ? amountCell : cell} font-medium`}>
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{children}</tbody>
      </table>
    </div>
  );
}
