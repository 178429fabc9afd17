// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { WorkbenchState } from './state';
import { useDragDrop } from './useDragDrop';

afterEach(cleanup);

function DropZone({ ingest }: { ingest: (files: File[]) => Promise<void> }) {
  const [state, setState] = useState({ dragging: false } as WorkbenchState);
  return (
    <div {...useDragDrop(setState, ingest)} data-testid="root" data-dragging={String(state.dragging)}>
      <span data-testid="child" />
    </div>
  );
}

// jsdom has no DragEvent; a mouse event carries the element the pointer moves to.
function leave(from: Element, to: Element) {
  act(() => void from.dispatchEvent(new MouseEvent('dragleave', { bubbles: true, relatedTarget: to })));
}

describe('useDragDrop', () => {
  it('shows the drop state while a drag is over the root, and takes the dropped files in', () => {
    const ingest = vi.fn(() => Promise.resolve());
    const { getByTestId } = render(<DropZone ingest={ingest} />);
    const root = getByTestId('root');
    const dragging = () => root.dataset.dragging;

    fireEvent.dragEnter(root);
    expect(dragging()).toBe('true');
    // Moving onto a child leaves the root element's own box, not the drop target.
    leave(root, getByTestId('child'));
    expect(dragging()).toBe('true');
    leave(root, document.body);
    expect(dragging()).toBe('false');

    // A drag cancelled anywhere in the window clears the state too.
    fireEvent.dragOver(root);
    act(() => void window.dispatchEvent(new Event('dragend')));
    expect(dragging()).toBe('false');

    const file = new File(['ISA'], 'a.835');
    fireEvent.dragOver(root);
    fireEvent.drop(root, { dataTransfer: { files: [file] } });
    expect(dragging()).toBe('false');
    expect(ingest).toHaveBeenCalledWith([file]);
  });
});
