import type { ReactNode } from 'react';

import { joinClasses } from '../kit/joinClasses';

export function Pill({ tone = 'neutral', children }: { tone?: 'neutral' | 'ok'; children: ReactNode }) {
  return (
    <span
      data-slot="pill"
      data-tone={tone}
      className={joinClasses(
        'inline-flex items-center gap-1 rounded-full px-2.5 py-1 text-xs font-medium',
        tone === 'ok' ? 'border border-transparent bg-ok-soft text-ok' : 'border border-line bg-card text-muted',
      )}
    >
      {children}
    </span>
  );
}
