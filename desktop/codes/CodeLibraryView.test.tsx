// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { CodeLibraryView } from './CodeLibraryView';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const remarkRows = () => document.querySelectorAll('[data-slot="rarc-card"] li').length;

// Rendering in a test document is slow on a busy machine; these are not timings.
describe('CodeLibraryView', { timeout: 30_000 }, () => {
  it('opens on everything, filters as the user types and picks, and starts over when opened again', () => {
    const view = render(<CodeLibraryView />);
    expect(screen.getByText('CARC (369 of 369)')).toBeTruthy();
    expect(screen.getByText('RARC (1,112 of 1,112)')).toBeTruthy();
    expect(remarkRows()).toBe(200);

    fireEvent.change(screen.getByLabelText('Filter by action category'), { target: { value: 'appeal' } });
    expect(screen.getByText('CARC (84 of 369)')).toBeTruthy();
    expect(remarkRows()).toBe(200);
    fireEvent.change(screen.getByPlaceholderText('Search a code or keyword (e.g. 45, 186, N290, authorization)…'), {
      target: { value: 'MA130' },
    });
    expect(document.querySelector('[data-slot="rarc-card"] [data-code="MA130"]')).toBeTruthy();
    expect(screen.queryByText(/^Showing first/)).toBeNull();

    view.unmount();
    render(<CodeLibraryView />);
    expect(screen.getByText('CARC (369 of 369)')).toBeTruthy();
    expect((screen.getByLabelText('Filter by action category') as HTMLSelectElement).value).toBe('all');
  });
});
