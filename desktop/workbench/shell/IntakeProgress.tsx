import { Progress } from 'radix-ui';
import { useSyncExternalStore } from 'react';

import { progressLine } from '../intake';
import type { ProgressCounts } from '../progressCounts';

/**
 * The card over the page while dropped files are read and then analysed:
 * a bar of the files read so far and the line that says what is under way.
 * It takes no pointer events, so the page under it stays usable. It follows
 * the counts itself: a moving count redraws the card alone.
 */
export function IntakeProgress({ counts, reading }: { counts: ProgressCounts; reading: boolean }) {
  const progress = useSyncExternalStore(counts.subscribe, counts.get);
  const total = Math.max(progress.total, 1);
  const value = reading ? Math.min(progress.read, total) : total;
  const line = progressLine(progress, reading);
  return (
    <div
      data-slot="intake-progress"
      className="pointer-events-none fixed inset-x-0 bottom-6 z-40 flex justify-center px-4"
    >
      <div className="w-full max-w-[26rem] rounded-xl border border-line bg-card px-4 py-3 shadow-lg">
        <p role="status" data-slot="intake-progress-line" className="text-sm font-medium text-fg tabular-nums">
          {line}
        </p>
        <Progress.Root
          value={value}
          max={total}
          aria-label={reading ? 'Files read' : 'Analysis'}
          className="mt-2 h-2 overflow-hidden rounded-full bg-line"
        >
          <Progress.Indicator
            className="h-full rounded-full bg-brand transition-[width] duration-200 ease-out"
            style={{ width: `${(value / total) * 100}%` }}
          />
        </Progress.Root>
      </div>
    </div>
  );
}
