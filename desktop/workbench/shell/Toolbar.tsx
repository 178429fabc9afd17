import { ChevronDown, Ellipsis, LoaderCircle } from 'lucide-react';
import { DropdownMenu } from 'radix-ui';
import { Fragment, type ReactNode, type RefObject, useCallback, useLayoutEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';

import type { WatchBridge } from '../../bridge/bridge';
import { WatchFolderControl } from '../../bridge/WatchFolderControl';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { joinClasses } from '../kit/joinClasses';
import { fitToolbar, twoLineWidth, type ToolbarFit } from './toolbarFit';

export interface WorkspaceOption {
  id: string;
  name: string;
  /** The TIN as a payee token; empty when the workspace has none. */
  tinShown: string;
}

export interface ExportButton {
  label: string;
  onClick: () => void;
  disabled: boolean;
  /** Building its file: shown busy, and pressing it does nothing. */
  busy?: boolean;
}

export interface ToolbarProps {
  demo: boolean;
  workspaces: readonly WorkspaceOption[];
  activeWorkspaceId: string;
  onSelectWorkspace: (id: string) => void;
  /** The first isolate candidate's key as a payee token, or none. */
  isolateShown: string | null;
  onIsolate: () => void;
  /** None until the scope of the loaded files is known. */
  summary: string | null;
  /** Work under way ("Parsing locally…", "Analysing…"), or none. */
  busy: string | null;
  watch?: WatchBridge;
  onImportFolder?: () => void;
  onAddFiles: () => void;
  exports: readonly ExportButton[];
  onClearAll: () => void;
  children?: ReactNode;
}

export function workspaceLabel(option: WorkspaceOption): string {
  return option.tinShown === '' ? option.name : `${option.name} (TIN ${option.tinShown})`;
}

function ExportButtonView({ button }: { button: ExportButton }) {
  return (
    <Button
      variant="secondary"
      size="sm"
      onClick={button.busy ? undefined : button.onClick}
      disabled={button.disabled || button.busy}
      aria-busy={button.busy || undefined}
      data-busy={button.busy ? '' : undefined}
      className="whitespace-nowrap"
    >
      {button.busy && <LoaderCircle aria-hidden className="size-3.5 animate-spin" />}
      {button.label}
    </Button>
  );
}

const menuItemClasses =
  'flex h-8 cursor-default items-center gap-2 rounded-md px-2.5 text-sm whitespace-nowrap text-fg outline-none select-none data-[disabled]:pointer-events-none data-[disabled]:opacity-50 data-[highlighted]:bg-brand-soft data-[highlighted]:text-brand';

/** The exports that do not fit on the bar, as a menu; a busy one shows on its button too. */
function MoreMenu({ buttons }: { buttons: readonly ExportButton[] }) {
  const busy = buttons.some((b) => b.busy);
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <Button
          variant="secondary"
          size="sm"
          data-slot="toolbar-more"
          aria-busy={busy || undefined}
          className="gap-1.5"
        >
          {busy ? (
            <LoaderCircle aria-hidden className="size-3.5 animate-spin" />
          ) : (
            <Ellipsis aria-hidden className="size-4" />
          )}
          More
          <ChevronDown aria-hidden className="size-3.5 text-muted" />
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={6}
          collisionPadding={8}
          data-slot="toolbar-more-menu"
          className="z-50 min-w-48 rounded-lg border border-line bg-card p-1 text-fg shadow-lg"
        >
          {buttons.map((button) => (
            <DropdownMenu.Item
              key={button.label}
              disabled={button.disabled || button.busy}
              aria-busy={button.busy || undefined}
              onSelect={button.onClick}
              className={menuItemClasses}
            >
              {button.busy && <LoaderCircle aria-hidden className="size-3.5 animate-spin" />}
              {button.label}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

// The space between the buttons (gap-2), between the info pieces (gap-x-3)
// and after the info part (mr-1), in pixels.
const actionGap = 8;
const infoGap = 12;
const infoMargin = 4;

const widthOf = (element: Element) => element.getBoundingClientRect().width;

/** The summary's pieces, each with the separator that follows it, so a line breaks only between two. */
export function summaryPieces(summary: string): string[] {
  const parts = summary.split(' · ');
  return parts.map((part, i) => (i < parts.length - 1 ? `${part} ·` : part));
}

function SummaryText({ pieces }: { pieces: readonly string[] }) {
  return pieces.map((piece, i) => (
    <Fragment key={i}>
      {i > 0 && ' '}
      <span data-summary-piece className="whitespace-nowrap">
        {piece}
      </span>
    </Fragment>
  ));
}

const summaryClasses = 'text-sm text-muted tabular-nums';

/**
 * Measures the toolbar when the width of one of its parts changes (a
 * ResizeObserver on the bar, the info pieces, the fixed buttons and the
 * measuring copies) and when what it holds changes (`content`): the info part
 * from its pieces, the fixed buttons where they stand, the export buttons, the
 * menu button and the summary from an invisible copy that is never cut.
 */
function useToolbarFit(
  exports: number,
  content: string,
): {
  bar: RefObject<HTMLDivElement | null>;
  info: RefObject<HTMLDivElement | null>;
  measure: RefObject<HTMLDivElement | null>;
  fit: ToolbarFit;
  summaryWidth: number;
} {
  const bar = useRef<HTMLDivElement>(null);
  const info = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState<ToolbarFit>({ rows: false, shown: exports, wrapped: false });
  const [summaryWidth, setSummaryWidth] = useState(0);
  // Reads only the elements, so one function serves every measure.
  const apply = useCallback(() => {
    const barElement = bar.current;
    const infoElement = info.current;
    const measureElement = measure.current;
    // Not laid out (hidden, or no layout at all): everything stays on the bar.
    if (!barElement || !infoElement || !measureElement || barElement.clientWidth === 0) return;
    // The live summary may be in two lines: its width on one line and in two comes from the copy.
    const summary = measureElement.querySelector('[data-measure="summary"]');
    const pieces = summary ? [...summary.querySelectorAll('[data-summary-piece]')].map(widthOf) : [];
    const whole = summary ? widthOf(summary) : 0;
    const space = pieces.length > 1 ? (whole - pieces.reduce((a, b) => a + b, 0)) / (pieces.length - 1) : 0;
    const wrapped = summary ? twoLineWidth(pieces, space) : 0;
    const others = [...infoElement.children].filter((child) => child.getAttribute('data-slot') !== 'summary');
    const count = others.length + (summary ? 1 : 0);
    const infoWidth = (summaryPart: number) =>
      others.map(widthOf).reduce((a, b) => a + b, 0) + summaryPart + infoGap * Math.max(0, count - 1) + infoMargin;
    const next = fitToolbar({
      width: barElement.clientWidth,
      info: infoWidth(whole),
      infoWrapped: infoWidth(wrapped),
      fixed: [...barElement.querySelectorAll('[data-toolbar-fixed]')].map(widthOf),
      exports: [...measureElement.querySelectorAll('[data-measure="export"]')].map(widthOf),
      more: widthOf(measureElement.querySelector('[data-measure="more"]') ?? measureElement),
      gap: actionGap,
      keep: 1,
    });
    setSummaryWidth(Math.ceil(wrapped));
    setFit((now) => (now.rows === next.rows && now.shown === next.shown && now.wrapped === next.wrapped ? now : next));
  }, []);
  useLayoutEffect(() => {
    // Measured in the next frame, before it is painted, and drawn at once:
    // the bar never shows unfitted, and the commit that brings it forces no
    // layout of its own (for a new view, a layout of the whole page).
    const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => flushSync(apply)) : null;
    if (frame === null) apply();
    const element = bar.current;
    const measureElement = measure.current;
    const stop = () => {
      if (frame !== null) cancelAnimationFrame(frame);
    };
    if (!element || !measureElement || typeof ResizeObserver === 'undefined') return stop;
    const observer = new ResizeObserver(apply);
    observer.observe(element);
    for (const part of [
      ...(info.current?.children ?? []),
      ...element.querySelectorAll('[data-toolbar-fixed]'),
      ...measureElement.children,
    ])
      observer.observe(part);
    return () => {
      stop();
      observer.disconnect();
    };
  }, [apply, content]);
  return { bar, info, measure, fit, summaryWidth };
}

export function Toolbar(p: ToolbarProps) {
  // What decides the widths of the parts; the parts themselves are watched for the rest.
  const content = [
    p.demo,
    p.isolateShown,
    p.summary,
    p.busy,
    p.watch !== undefined,
    p.onImportFolder !== undefined,
    ...p.exports.map((button) => `${button.label}${button.busy ? ' busy' : ''}`),
  ].join('\n');
  const { bar, info, measure, fit, summaryWidth } = useToolbarFit(p.exports.length, content);
  const pieces = p.summary === null ? [] : summaryPieces(p.summary);
  const shown = p.exports.slice(0, fit.shown);
  const moved = p.exports.slice(fit.shown);
  return (
    // One line when it fits (exports moving into "More" as the line gets
    // shorter); otherwise the buttons take a row of their own, right-aligned
    // under the workspace and summary.
    <div
      ref={bar}
      data-slot="toolbar"
      data-layout={fit.rows ? 'rows' : 'line'}
      className="relative flex flex-wrap items-center justify-end gap-2"
    >
      <div
        ref={info}
        data-slot="toolbar-info"
        className="mr-1 flex min-w-0 grow flex-wrap items-center gap-x-3 gap-y-2 [&>*]:whitespace-nowrap"
      >
        {p.demo && <Badge tone="brand">Demo data (synthetic)</Badge>}
        <span className="relative inline-flex max-w-full">
          <select
            aria-label="Client workspace"
            data-slot="workspace-select"
            value={p.activeWorkspaceId}
            onChange={(event) => p.onSelectWorkspace(event.target.value)}
            className="h-8 max-w-full appearance-none truncate rounded-lg border border-line bg-card py-0 pr-8 pl-2.5 text-sm text-fg hover:bg-subtle focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
          >
            {p.workspaces.map((option) => (
              <option key={option.id} value={option.id}>
                {workspaceLabel(option)}
              </option>
            ))}
          </select>
          <ChevronDown
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 right-2.5 size-4 -translate-y-1/2 text-muted"
          />
        </span>
        {p.isolateShown !== null && (
          <Button variant="ghost" size="sm" onClick={p.onIsolate} data-slot="isolate">
            + Isolate TIN {p.isolateShown}
          </Button>
        )}
        {p.summary !== null && (
          // In two lines, when that keeps every export on the bar.
          <span
            data-slot="summary"
            data-wrapped={fit.wrapped ? '' : undefined}
            className={joinClasses(summaryClasses, fit.wrapped && 'leading-4')}
            style={fit.wrapped ? { width: summaryWidth, whiteSpace: 'normal' } : undefined}
          >
            <SummaryText pieces={pieces} />
          </span>
        )}
        {p.busy !== null && (
          <span data-slot="busy" role="status" className="inline-flex items-center gap-1.5 text-xs text-muted">
            <span aria-hidden="true" className="size-2 animate-pulse rounded-full bg-brand" />
            {p.busy}
          </span>
        )}
      </div>
      <div
        data-slot="toolbar-actions"
        className={joinClasses('flex flex-wrap items-center justify-end gap-2', fit.rows && 'basis-full')}
      >
        {p.watch && (
          <span data-toolbar-fixed className="inline-flex">
            <WatchFolderControl bridge={p.watch} compact />
          </span>
        )}
        {p.onImportFolder && (
          <Button
            variant="secondary"
            size="sm"
            onClick={p.onImportFolder}
            data-toolbar-fixed
            className="whitespace-nowrap"
          >
            + Import folder
          </Button>
        )}
        <Button variant="secondary" size="sm" onClick={p.onAddFiles} data-toolbar-fixed className="whitespace-nowrap">
          + Add files
        </Button>
        {shown.map((button) => (
          <ExportButtonView key={button.label} button={button} />
        ))}
        {moved.length > 0 && <MoreMenu buttons={moved} />}
        <Button variant="ghost" size="sm" onClick={p.onClearAll} data-toolbar-fixed className="whitespace-nowrap">
          Clear all
        </Button>
      </div>
      {/* The export buttons and the summary at their own widths, for the measure; never seen, never reached. */}
      <div aria-hidden inert className="invisible absolute top-0 left-0 h-0 w-0 overflow-hidden">
        <div ref={measure} data-slot="toolbar-measure" className="flex w-max gap-2">
          {p.summary !== null && (
            <span data-measure="summary" className={joinClasses(summaryClasses, 'whitespace-nowrap')}>
              <SummaryText pieces={pieces} />
            </span>
          )}
          {p.exports.map((button) => (
            <span key={button.label} data-measure="export" className="inline-flex">
              <ExportButtonView button={button} />
            </span>
          ))}
          <span data-measure="more" className="inline-flex">
            <Button variant="secondary" size="sm" className="gap-1.5" tabIndex={-1}>
              <Ellipsis aria-hidden className="size-4" />
              More
              <ChevronDown aria-hidden className="size-3.5" />
            </Button>
          </span>
        </div>
      </div>
      {p.children}
    </div>
  );
}
