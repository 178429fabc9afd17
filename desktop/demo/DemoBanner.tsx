// The strip under the header while the sample data is shown.
import { Download, FileUp, Sparkles } from 'lucide-react';

import { Button, buttonClasses } from '../workbench/kit';
import { downloadPath } from './links';

export interface DemoBannerProps {
  done: readonly number[];
  desktop: boolean;
  onUseOwnFiles: () => void;
  onExit: () => void;
}

export function DemoBanner({ done, desktop, onUseOwnFiles, onExit }: DemoBannerProps) {
  return (
    <section aria-label="Demo mode" data-slot="demo-banner" className="border-t border-brand/30 bg-brand-soft">
      <div className="mx-auto flex max-w-[160rem] flex-wrap items-center gap-x-3 gap-y-2 px-4 py-2 text-sm 2xl:px-6">
        <Sparkles aria-hidden className="size-4 text-brand" />
        <b className="text-brand">Demo mode</b>
        <span className="text-muted">Synthetic data, no real patients · walkthrough {done.length}/3</span>
        <div className="ml-auto flex flex-wrap items-center gap-2">
          <Button size="sm" onClick={onUseOwnFiles}>
            <FileUp aria-hidden className="size-4" />
            Try my own 835s
          </Button>
          {!desktop && (
            <a href={downloadPath} className={buttonClasses('secondary', 'sm')}>
              <Download aria-hidden className="size-4" />
              Desktop app
            </a>
          )}
          <Button variant="ghost" size="sm" onClick={onExit}>
            Exit demo
          </Button>
        </div>
      </div>
    </section>
  );
}
