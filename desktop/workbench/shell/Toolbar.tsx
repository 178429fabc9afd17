import { ChevronDown, LoaderCircle } from 'lucide-react';
import type { ReactNode } from 'react';

import type { WatchBridge } from '../../bridge/bridge';
import { WatchFolderControl } from '../../bridge/WatchFolderControl';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';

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

export function Toolbar(p: ToolbarProps) {
  return (
    // The buttons wrap one by one, right-aligned: the information part grows
    // over the free space of its line, so the buttons that share the first
    // line sit at its right end and the others fill the next line from the
    // right, without a lone button on a line of its own.
    <div data-slot="toolbar" className="flex flex-wrap items-center justify-end gap-2">
      <div data-slot="toolbar-info" className="mr-1 flex min-w-0 grow flex-wrap items-center gap-x-3 gap-y-2">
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
      <div data-slot="toolbar-actions" className="contents">
        {p.watch && <WatchFolderControl bridge={p.watch} compact />}
        {p.onImportFolder && (
          <Button variant="secondary" size="sm" onClick={p.onImportFolder}>
            + Import folder
          </Button>
        )}
        <Button variant="secondary" size="sm" onClick={p.onAddFiles}>
          + Add files
        </Button>
        {p.exports.map((button) => (
          <Button
            key={button.label}
            variant="secondary"
            size="sm"
            onClick={button.busy ? undefined : button.onClick}
            disabled={button.disabled || button.busy}
            aria-busy={button.busy || undefined}
            data-busy={button.busy ? '' : undefined}
          >
            {button.busy && <LoaderCircle aria-hidden className="size-3.5 animate-spin" />}
            {button.label}
          </Button>
        ))}
        <Button variant="ghost" size="sm" onClick={p.onClearAll}>
          Clear all
        </Button>
      </div>
      {p.children}
    </div>
  );
}
