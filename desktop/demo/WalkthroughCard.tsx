// The three-step guided walkthrough over the sample data, and what to do
// next once it is complete.
import { Check, Download, X } from 'lucide-react';

import { Button, buttonClasses, Card, joinClasses } from '../workbench/kit';
import { demoSteps, walkthroughComplete } from './demoSteps';
import { downloadPath } from './links';

export interface WalkthroughCardProps {
  current: number;
  done: readonly number[];
  desktop: boolean;
  onStep: (n: number) => void;
  onUseOwnFiles: () => void;
  onDismiss: () => void;
}

export function WalkthroughCard({ current, done, desktop, onStep, onUseOwnFiles, onDismiss }: WalkthroughCardProps) {
  const complete = walkthroughComplete(done);
  return (
    <Card data-slot="walkthrough" data-complete={complete ? 'true' : 'false'} className="p-4">
      <div className="flex items-center gap-3">
        <h2 className="text-sm font-semibold text-brand">
          {complete
            ? "Walkthrough complete. Here's what to do next"
            : `3-step guided walkthrough · ${done.length} of 3 done`}
        </h2>
        <Button variant="ghost" size="sm" className="ml-auto" aria-label="Hide walkthrough" onClick={onDismiss}>
          <X aria-hidden className="size-4" />
          Hide
        </Button>
      </div>
      <ol className="mt-3 grid gap-3 md:grid-cols-3">
        {demoSteps.map((step) => {
          const isDone = done.includes(step.n);
          const isCurrent = !complete && step.n === current;
          return (
            <li key={step.n}>
              {/* No colour transition: a step switches the tab, and the frame that
                  draws the new tab's rows can take long enough to hold a
                  transition half way. */}
              <button
                type="button"
                data-slot="walkthrough-step"
                aria-current={isCurrent ? 'step' : undefined}
                onClick={() => onStep(step.n)}
                className={joinClasses(
                  'flex h-full w-full flex-col gap-1 rounded-lg border p-3 text-left hover:bg-subtle focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand',
                  isCurrent ? 'border-brand bg-card' : 'border-line',
                )}
              >
                <span className="flex items-center gap-2 text-sm font-medium">
                  <span
                    aria-hidden
                    className={joinClasses(
                      'inline-flex size-5 shrink-0 items-center justify-center rounded-full text-xs font-semibold',
                      isDone ? 'bg-ok-soft text-ok' : 'bg-brand-soft text-brand',
                    )}
                  >
                    {isDone ? <Check className="size-3.5" /> : step.n}
                  </span>
                  <span>
                    Step {step.n} · {step.title}
                    {isDone && <span className="sr-only"> (done)</span>}
                  </span>
                </span>
                <span className="text-xs text-muted">{step.body}</span>
              </button>
            </li>
          );
        })}
      </ol>
      {complete && (
        <div data-slot="walkthrough-next" className="mt-4 grid gap-3 border-t border-line pt-4 md:grid-cols-2">
          <Card className="flex flex-col items-start gap-2 bg-subtle p-4">
            <h3 className="text-sm font-semibold">1 · Run it on your real ERAs</h3>
            <p className="text-sm text-muted">
              Drop your own .835 remittances (and the 837s you submitted) to audit them the same way; they never leave{' '}
              {desktop ? 'this computer' : 'this browser tab'}.
            </p>
            <Button size="sm" onClick={onUseOwnFiles}>
              Audit my 835 files
            </Button>
          </Card>
          {!desktop && (
            <Card className="flex flex-col items-start gap-2 bg-subtle p-4">
              <h3 className="text-sm font-semibold">2 · Get the desktop app</h3>
              <p className="text-sm text-muted">
                Mac &amp; Windows. Works offline, watches your clearinghouse download folder and opens .835 files on
                double-click.
              </p>
              <a href={downloadPath} className={buttonClasses('secondary', 'sm')}>
                <Download aria-hidden className="size-4" />
                Download for Mac / Windows
              </a>
            </Card>
          )}
        </div>
      )}
    </Card>
  );
}
