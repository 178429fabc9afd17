// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { LandingView } from './LandingView';
import { VaultBanner } from './VaultBanner';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function pointer(fine: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query === '(pointer: fine)' ? fine : false,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
}

describe('LandingView', () => {
  it.each([
    [true, 'Drag & drop your 835 files here', 'or click to choose files'],
    [false, 'Choose your 835 files', 'Tap here to pick files from your device'],
  ])('fine pointer %s: %s', (fine, title, line) => {
    pointer(fine);
    const { container } = render(<LandingView dragging={false} fileLimit={500} onChoose={() => undefined} />);
    const zone = container.querySelector('[data-slot="drop-zone"]')?.textContent ?? '';
    expect(zone).toContain(title);
    expect(zone).toContain(line);
  });

  it('shows the dragging state, and the audit button opens the picker once', () => {
    pointer(true);
    const onChoose = vi.fn();
    const { container, rerender } = render(<LandingView dragging={false} fileLimit={500} onChoose={onChoose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Choose files to audit' }));
    expect(onChoose).toHaveBeenCalledTimes(1);
    rerender(<LandingView dragging fileLimit={500} onChoose={onChoose} />);
    expect(container.querySelector('[data-slot="drop-zone"]')?.textContent).toBe(
      'Release to parse locallyNothing is uploaded. Parsing starts in this tab.',
    );
  });

  it.each([
    [false, 1, 0, 'Encrypted local vault detected on this browser', 'Unlock vault'],
    [true, 1, 0, 'Encrypted vault restored (1 workspace)', 'Manage / import'],
    [true, 3, 2, 'Encrypted vault restored (3 workspaces, 2 PM CSV templates)', 'Manage / import'],
  ])('vault banner, restored %s', (restored, workspaces, templates, title, button) => {
    render(<VaultBanner restored={restored} workspaces={workspaces} templates={templates} onOpen={() => undefined} />);
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.getByRole('button').textContent).toBe(button);
  });
});
