// @vitest-environment jsdom
import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { ExportKind } from './derive';
import { exportStatusDelayMs, useExportRuns, type ExportRunner } from './exportRuns';
import { ExportStatusLine } from './shell/ExportFailure';
import { Toolbar } from './shell/Toolbar';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A runner whose exports end when the test says, each with its progress reporter. */
function heldRunner() {
  const runs: { kind: ExportKind; end: (failed: string | null) => void; progress: (share: number) => void }[] = [];
  const run: ExportRunner<string> = (kind, _request, onProgress) =>
    new Promise((resolve) => runs.push({ kind, end: resolve, progress: onProgress }));
  return { runs, run };
}

describe('useExportRuns', () => {
  it('runs one build per kind: a second press while it builds does nothing, a press after it ends starts again', async () => {
    const { runs, run } = heldRunner();
    const { result } = renderHook(() => useExportRuns(run));
    act(() => {
      result.current.start('workbook', 'a');
      result.current.start('workbook', 'b');
      result.current.start('linesCsv', 'c');
    });
    expect(runs.map((r) => r.kind)).toEqual(['workbook', 'linesCsv']);
    expect(result.current.isBusy('workbook')).toBe(true);
    expect(result.current.isBusy('deadlines')).toBe(false);
    await act(async () => runs[0]!.end(null));
    expect(result.current.isBusy('workbook')).toBe(false);
    expect(result.current.isBusy('linesCsv')).toBe(true);
    act(() => result.current.start('workbook', 'd'));
    expect(runs).toHaveLength(3);
  });

  it('names the build only past the delay, with its share once the builder reports one, and drops the line at its end', async () => {
    vi.useFakeTimers();
    const { runs, run } = heldRunner();
    const { result } = renderHook(() => useExportRuns(run));
    act(() => result.current.start('workbook', 'a'));
    act(() => vi.advanceTimersByTime(exportStatusDelayMs - 1));
    expect(result.current.status).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.status).toEqual({ text: 'Building the Excel workbook…', progress: null });
    act(() => runs[0]!.progress(0.25));
    expect(result.current.status?.progress).toBe(0.25);
    // A quick export after it never shows its line, nor takes the workbook's.
    act(() => result.current.start('deadlines', 'b'));
    await act(async () => runs[1]!.end(null));
    expect(result.current.status?.text).toBe('Building the Excel workbook…');
    await act(async () => runs[0]!.end(null));
    act(() => vi.advanceTimersByTime(exportStatusDelayMs * 2));
    expect(result.current.status).toBeNull();
    expect(result.current.failure).toBeNull();
  });

  it("keeps the newest export's failure until the next export starts or it is dismissed", async () => {
    const { runs, run } = heldRunner();
    const { result } = renderHook(() => useExportRuns(run));
    act(() => {
      result.current.start('workbook', 'a');
      result.current.start('linesCsv', 'b');
    });
    // The older export's failure comes after the newer one started: not shown.
    await act(async () => runs[0]!.end('The file could not be written: out of memory'));
    expect(result.current.failure).toBeNull();
    await act(async () => runs[1]!.end('The file could not be saved: Disk full'));
    expect(result.current.failure).toBe('The file could not be saved: Disk full');
    act(() => result.current.start('rawX12', 'c'));
    expect(result.current.failure).toBeNull();
    await act(async () => runs[2]!.end('The file could not be saved: Refused'));
    act(() => result.current.dismissFailure());
    expect(result.current.failure).toBeNull();
  });
});

describe('the busy toolbar', () => {
  it('shows a building export as a busy, disabled button, and its line with the share done', () => {
    const pressed = vi.fn();
    render(
      <Toolbar
        demo={false}
        workspaces={[{ id: 'default', name: 'Default', tinShown: '' }]}
        activeWorkspaceId="default"
        onSelectWorkspace={() => undefined}
        isolateShown={null}
        onIsolate={() => undefined}
        summary={null}
        busy={null}
        onAddFiles={() => undefined}
        exports={[
          { label: 'Excel (6 tabs)', onClick: pressed, disabled: false, busy: true },
          { label: 'CSV', onClick: pressed, disabled: false },
        ]}
        onClearAll={() => undefined}
      >
        <ExportStatusLine
          status={{ text: 'Building the Excel workbook…', progress: 0.4 }}
          failure={null}
          onDismiss={() => undefined}
        />
      </Toolbar>,
    );
    const workbook = screen.getByRole('button', { name: 'Excel (6 tabs)' });
    expect(workbook.getAttribute('aria-busy')).toBe('true');
    expect(workbook.hasAttribute('disabled')).toBe(true);
    workbook.click();
    expect(pressed).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'CSV' }).getAttribute('aria-busy')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Building the Excel workbook…');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('40');
  });
});
