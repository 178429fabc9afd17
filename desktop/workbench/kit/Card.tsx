import type { HTMLAttributes } from 'react';

import { joinClasses } from './joinClasses';

export const cardClasses = 'rounded-xl border border-line bg-card';

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="card" className={joinClasses(cardClasses, className)} {...rest} />;
}
