import { ChevronDown, Ellipsis, LoaderCircle } from 'lucide-react';
import { DropdownMenu } from 'radix-ui';
import { type ReactNode, type RefObject, useCallback, useLayoutEffect, useRef, useState } from 'react';

import type { WatchBridge } from '../../bridge/bridge';
import { WatchFolderControl } from '../../bridge/WatchFolderControl';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { joinClasses } from '../kit/joinClasses';
import { fitToolbar, type ToolbarFit } from './toolbarFit';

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

/**
 * Measures the toolbar after every render and whenever it is resized: the
 * info part from its pieces, the fixed buttons where they stand, the export
 * buttons and the menu button from an invisible copy that is never cut.
 */
function useToolbarFit(exports: number): {
  bar: RefObject<HTMLDivElement | null>;
  info: RefObject<HTMLDivElement | null>;
  measure: RefObject<HTMLDivElement | null>;
  fit: ToolbarFit;
} {
  const bar = useRef<HTMLDivElement>(null);
  const info = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState<ToolbarFit>({ rows: false, shown: exports });
  // Reads only the elements, so one function serves every render.
  const apply = useCallback(() => {
    const barElement = bar.current;
    const infoElement = info.current;
    const measureElement = measure.current;
    // Not laid out (hidden, or no layout at all): everything stays on the bar.
    if (!barElement || !infoElement || !measureElement || barElement.clientWidth === 0) return;
    const pieces = [...infoElement.children].map(widthOf);
    const infoWidth = pieces.reduce((a, b) => a + b, 0) + infoGap * Math.max(0, pieces.length - 1) + infoMargin;
    const next = fitToolbar({
      width: barElement.clientWidth,
      info: infoWidth,
      fixed: [...barElement.querySelectorAll('[data-toolbar-fixed]')].map(widthOf),
      exports: [...measureElement.querySelectorAll('[data-measure="export"]')].map(widthOf),
      more: widthOf(measureElement.querySelector('[data-measure="more"]') ?? measureElement),
      gap: actionGap,
      keep: 1,
    });
    setFit((now) => (now.rows === next.rows && now.shown === next.shown ? now : next));
  }, []);
  useLayoutEffect(() => apply());
  useLayoutEffect(() => {
    const element = bar.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(apply);
    observer.observe(element);
    for (const piece of element.querySelectorAll('[data-toolbar-fixed]')) observer.observe(piece);
    return () => observer.disconnect();
  }, [apply]);
  return { bar, info, measure, fit };
}

export function Toolbar(p: ToolbarProps) {
  const { bar, info, measure, fit } = useToolbarFit(p.exports.length);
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
          <span data-slot="summary" className="text-sm text-muted tabular-nums">
            {p.summary}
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
      {/* The export buttons at their own widths, for the measure; never seen, never reached. */}
      <div aria-hidden inert className="invisible absolute top-0 left-0 h-0 w-0 overflow-hidden">
        <div ref={measure} data-slot="toolbar-measure" className="flex w-max gap-2">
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
