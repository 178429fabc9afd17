import { ArrowRight, CirclePlay, FolderOpen, Lock, ShieldCheck, Sparkles, Upload, WifiOff } from 'lucide-react';
import type { ReactNode } from 'react';

import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { Card } from '../kit/Card';
import { joinClasses } from '../kit/joinClasses';
import { Pill } from '../shell/Pill';
import { landingHighlights } from './landingHighlights';
import { usePointerFine } from './usePointerFine';

export interface LandingViewProps {
  dragging: boolean;
  fileLimit: number;
  onChoose: () => void;
  onDemo?: () => void;
  onImportFolder?: () => void;
  vaultBanner?: ReactNode;
  /** Shown above everything (the files that could not be read). */
  notice?: ReactNode;
  children?: ReactNode;
}

export function LandingView({
  dragging,
  fileLimit,
  onChoose,
  onDemo,
  onImportFolder,
  vaultBanner,
  notice,
  children,
}: LandingViewProps) {
  const fine = usePointerFine();
  return (
    <div data-slot="landing" className="relative isolate overflow-hidden">
      <div
        aria-hidden="true"
        className="pointer-events-none absolute inset-x-0 -top-40 -z-10 mx-auto h-[36rem] max-w-[72rem] rounded-full bg-[radial-gradient(closest-side,var(--brand-soft),transparent)]"
      />
      <div
        aria-hidden="true"
        className="pointer-events-none absolute inset-0 -z-10 opacity-35 [background-image:radial-gradient(var(--line)_1px,transparent_1px)] [background-size:22px_22px] [mask-image:linear-gradient(to_bottom,black,transparent_70%)]"
      />
      <div className="mx-auto flex max-w-[56rem] flex-col gap-6 px-4 pt-12 pb-16 sm:px-6">
        {notice}
        <div className="flex flex-col items-center text-center">
          <Badge tone="ok">
            <Lock aria-hidden="true" className="size-3" /> Files never leave this computer
          </Badge>
          <h1 className="mt-4 text-3xl font-semibold tracking-tight text-balance sm:text-4xl">
            Drop your 835 ERAs. <span className="whitespace-nowrap text-brand">Files stay on this computer.</span>
          </h1>
          <p className="mt-3 max-w-[40rem] text-base text-muted text-pretty">
            Tie out every EFT deposit to the penny (
            <code className="font-mono text-sm text-fg">BPR02 = ΣCLP04 − ΣPLB</code>
            ), then audit flagged underpayments, downcodes, and denials locally on this computer.
          </p>
        </div>

        <div className="rounded-2xl border border-line bg-card p-3 shadow-sm">
          <div
            data-slot="drop-zone"
            data-dragging={dragging ? 'true' : 'false'}
            role="presentation"
            onClick={onChoose}
            className={joinClasses(
              'flex cursor-pointer flex-col items-center rounded-xl border-2 border-dashed px-6 py-10 text-center transition',
              dragging ? 'border-brand bg-brand-soft' : 'border-line hover:border-brand/50',
            )}
          >
            <div
              className={joinClasses(
                'flex size-12 items-center justify-center rounded-xl bg-brand text-brand-fg transition',
                dragging && '-translate-y-1 scale-110',
              )}
            >
              <Upload aria-hidden="true" className="size-6" />
            </div>
            {dragging ? (
              <>
                <p className="mt-4 text-lg font-semibold">Release to parse locally</p>
                <p className="mt-1 text-sm text-muted">Nothing is uploaded. Parsing starts in this tab.</p>
              </>
            ) : (
              <>
                <p className="mt-4 text-lg font-semibold">
                  {fine ? 'Drag & drop your 835 files here' : 'Choose your 835 files'}
                </p>
                <p className="mt-1 text-sm text-muted">
                  {fine ? (
                    <>
                      or <span className="text-brand underline-offset-2 hover:underline">click to choose files</span>
                    </>
                  ) : (
                    'Tap here to pick files from your device'
                  )}
                </p>
                <div className="mt-5 flex flex-wrap justify-center gap-3">
                  <Button
                    size="lg"
                    aria-label="Choose files to audit"
                    onClick={(event) => {
                      event.stopPropagation();
                      onChoose();
                    }}
                  >
                    Audit my 835 files <ArrowRight aria-hidden="true" className="size-4" />
                  </Button>
                  {onDemo && (
                    <Button
                      size="lg"
                      variant="secondary"
                      onClick={(event) => {
                        event.stopPropagation();
                        onDemo();
                      }}
                    >
                      <CirclePlay aria-hidden="true" className="size-4" /> Try the demo
                    </Button>
                  )}
                </div>
                <div className="mt-5 flex flex-wrap justify-center gap-2">
                  <Pill>Up to {fileLimit} files per drop</Pill>
                  <Pill>.835 · .837 · 277CA · 999 · PM CSV · .zip</Pill>
                  <Pill tone="ok">
                    <ShieldCheck aria-hidden="true" className="size-3.5" /> 0 bytes uploaded
                  </Pill>
                </div>
              </>
            )}
          </div>
        </div>

        {(onDemo || onImportFolder) && (
          <div className="grid gap-4 sm:grid-cols-2">
            {onDemo && (
              <Card className="flex items-center gap-3 p-4">
                <div className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-brand-soft text-brand">
                  <Sparkles aria-hidden="true" className="size-5" />
                </div>
                <div className="min-w-0 flex-1">
                  <p className="font-bold">No files handy?</p>
                  <p className="text-sm text-muted">
                    3-step synthetic demo (837P + 3 × 835). Synthetic data, no real patients.
                  </p>
                </div>
                <Button variant="secondary" size="sm" onClick={onDemo}>
                  <CirclePlay aria-hidden="true" className="size-4" /> Try the demo
                </Button>
              </Card>
            )}
            {onImportFolder && (
              <Button variant="secondary" size="lg" onClick={onImportFolder} className="h-auto min-h-12 py-3">
                <FolderOpen aria-hidden="true" className="size-5" /> Import folder (up to 500 ERAs)
              </Button>
            )}
          </div>
        )}

        {vaultBanner}
        {children}

        <ol className="grid gap-4 sm:grid-cols-3">
          {landingHighlights.map((highlight, index) => (
            <li key={highlight.title} data-slot="highlight" className="flex flex-col gap-2">
              <div className="relative w-fit">
                <div className="flex size-10 items-center justify-center rounded-lg border border-line bg-card text-brand">
                  <highlight.icon aria-hidden="true" className="size-5" />
                </div>
                <span className="absolute -top-1.5 -right-1.5 flex size-4 items-center justify-center rounded-full bg-brand text-[10px] font-semibold text-brand-fg">
                  {index + 1}
                </span>
              </div>
              <p className="font-semibold">{highlight.title}</p>
              <p className="text-sm text-muted">{highlight.text}</p>
            </li>
          ))}
        </ol>

        <Card data-slot="verify" className="flex items-start gap-3 border-transparent bg-ok-soft p-4 text-ok">
          <WifiOff aria-hidden="true" className="mt-0.5 size-5 shrink-0" />
          <p className="text-sm">
            <b>Verify it yourself:</b> turn off Wi-Fi, then drop a file. Everything still works — the desktop app needs
            no internet connection to parse, reconcile or export.
          </p>
        </Card>
      </div>
    </div>
  );
}
