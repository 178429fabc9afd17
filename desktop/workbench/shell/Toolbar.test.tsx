// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { summaryPieces, Toolbar, type ToolbarProps } from './Toolbar';

// A ResizeObserver the test reports through, and a layout where every part is 100 pixels wide.
class FakeResizeObserver {
  static all: FakeResizeObserver[] = [];
  observed = new Set<Element>();
  connected = true;
  constructor(private readonly callback: () => void) {
    FakeResizeObserver.all.push(this);
  }
  observe(element: Element) {
    this.observed.add(element);
  }
  disconnect() {
    this.connected = false;
  }
  static report() {
    for (const observer of FakeResizeObserver.all) if (observer.connected) observer.callback();
  }
  static watching(element: Element) {
    return FakeResizeObserver.all.some((o) => o.connected && o.observed.has(element));
  }
}

// The frames the toolbar waits for, run when the test draws one.
let frames = new Map<number, () => void>();
let nextFrame = 1;
const drawFrame = () =>
  act(() => {
    const now = [...frames.values()];
    frames.clear();
    for (const run of now) run();
  });

let barWidth = 1000;
let measures = 0;
beforeEach(() => {
  FakeResizeObserver.all = [];
  frames = new Map();
  measures = 0;
  barWidth = 1000;
  vi.stubGlobal('ResizeObserver', FakeResizeObserver);
  vi.stubGlobal('requestAnimationFrame', (run: () => void) => {
    frames.set(nextFrame, run);
    return nextFrame++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
    return this.dataset.slot === 'toolbar' ? barWidth : 0;
  });
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(() => {
    measures++;
    return { width: 100, height: 32, top: 0, left: 0, right: 100, bottom: 32, x: 0, y: 0, toJSON: () => ({}) };
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const props = (over: Partial<ToolbarProps> = {}): ToolbarProps => ({
  demo: false,
  workspaces: [{ id: 'default', name: 'Default Workspace', tinShown: '' }],
  activeWorkspaceId: 'default',
  onSelectWorkspace: () => undefined,
  isolateShown: null,
  onIsolate: () => undefined,
  summary: '2 ERA files · 2 payments · 3 claims · 12 ms',
  busy: null,
  onAddFiles: () => undefined,
  exports: ['Excel (6 tabs)', 'CSV', 'Custom CSV Layouts', 'Client Monthly PDF', 'Deadlines .ics', 'Raw X12'].map(
    (label) => ({ label, onClick: () => undefined, disabled: false }),
  ),
  onClearAll: () => undefined,
  ...over,
});

const more = () => document.querySelector('[data-slot="toolbar-more"]');

describe('the toolbar measures', () => {
  it('only when a part is resized or what it holds changes, never on a render alone', () => {
    const view = render(<Toolbar {...props()} />);
    // Measured in the frame that draws it.
    expect(measures).toBe(0);
    drawFrame();
    expect(measures).toBeGreaterThan(0);
    // 1000 pixels hold the info part and a few of the 100-pixel buttons: the rest are in the menu.
    expect(more()).not.toBeNull();

    measures = 0;
    view.rerender(<Toolbar {...props()} />);
    view.rerender(<Toolbar {...props({ onAddFiles: () => undefined })} />);
    drawFrame();
    expect(measures).toBe(0);

    // A new part is measured and watched.
    view.rerender(<Toolbar {...props({ isolateShown: '123456789' })} />);
    drawFrame();
    expect(measures).toBeGreaterThan(0);
    const isolate = document.querySelector('[data-slot="isolate"]') as Element;
    expect(FakeResizeObserver.watching(isolate)).toBe(true);

    // A wider bar, once reported, holds every export.
    measures = 0;
    barWidth = 3000;
    view.rerender(<Toolbar {...props({ isolateShown: '123456789' })} />);
    expect(more()).not.toBeNull();
    act(() => FakeResizeObserver.report());
    view.rerender(<Toolbar {...props({ isolateShown: '123456789' })} />);
    expect(measures).toBeGreaterThan(0);
    expect(more()).toBeNull();
  });

  it('watches every part whose width counts', () => {
    render(<Toolbar {...props({ onImportFolder: () => undefined })} />);
    const parts = [
      '[data-slot="toolbar"]',
      '[data-slot="workspace-select"]',
      '[data-slot="summary"]',
      '[data-toolbar-fixed]',
      '[data-measure="export"]',
      '[data-measure="more"]',
      '[data-measure="summary"]',
    ];
    for (const selector of parts) {
      const element = document.querySelector(selector) as Element;
      const watched = FakeResizeObserver.watching(element) || FakeResizeObserver.watching(element.parentElement!);
      expect(watched, selector).toBe(true);
    }
  });
});

describe('summaryPieces', () => {
  it.each([
    ['3 ERA files · 5 payments · 40 claims', ['3 ERA files ·', '5 payments ·', '40 claims']],
    ['1 ERA file', ['1 ERA file']],
  ])('%s', (summary, pieces) => {
    expect(summaryPieces(summary)).toEqual(pieces);
    // The pieces joined by blanks read as the line itself.
    expect(pieces.join(' ')).toBe(summary);
  });
});
