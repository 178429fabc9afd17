import type { HTMLAttributes } from 'react';

import { badgeClasses, type BadgeTone } from './badgeClasses';

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  tone?: BadgeTone;
}

export function Badge({ tone = 'neutral', className, ...rest }: BadgeProps) {
  return <span data-slot="badge" data-tone={tone} className={badgeClasses(tone, className)} {...rest} />;
}
