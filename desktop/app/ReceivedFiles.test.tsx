// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import type { IncomingBatch } from '../bridge';
import { ReceivedFiles } from './ReceivedFiles';

afterEach(cleanup);

describe('ReceivedFiles', () => {
  it('lists each batch with its source and names, and unsubscribes on unmount', () => {
    let deliver: ((batch: IncomingBatch) => void) | null = null;
    let unsubscribed = false;
    const subscribe = (callback: (batch: IncomingBatch) => void) => {
      deliver = callback;
      return () => {
        unsubscribed = true;
      };
    };
    const { container, unmount } = render(<ReceivedFiles subscribe={subscribe} />);
    expect(container.textContent).toBe('');

    act(() => deliver?.({ source: 'open', files: [new File(['a'], 'a.835'), new File(['b'], 'b.csv')] }));
    act(() => deliver?.({ source: 'watch', files: [new File(['c'], 'c.999')] }));
    const batches = screen.getAllByTestId('received-batch');
    expect(batches.map((b) => b.dataset.source)).toEqual(['open', 'watch']);
    expect(screen.getAllByTestId('received-file').map((f) => f.textContent)).toEqual(['a.835', 'b.csv', 'c.999']);

    unmount();
    expect(unsubscribed).toBe(true);
  });

  it('shows nothing outside the desktop program', () => {
    const { container } = render(<ReceivedFiles subscribe={undefined} />);
    expect(container.textContent).toBe('');
  });
});
