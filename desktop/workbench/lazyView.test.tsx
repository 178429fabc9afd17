// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { lazyView, PanelPlaceholder, preloadViews } from './lazyView';

afterEach(cleanup);

function Greeting({ name }: { name: string }) {
  return <p>Hello {name}</p>;
}

const shown = (name: string) =>
  render(
    <Suspense fallback={<PanelPlaceholder />}>
      <View name={name} />
    </Suspense>,
  );
let loads = 0;
let fail = true;
// Fails once, then loads.
const View = lazyView(async () => {
  loads += 1;
  if (fail) {
    fail = false;
    throw new Error('chunk missing');
  }
  return Greeting;
});

describe('a lazy view', () => {
  it('loads again after a failed load, and once loaded renders in its first render', async () => {
    await expect(preloadViews()).rejects.toThrow('chunk missing');
    // The first render asks for the module again.
    await act(async () => {
      shown('Ada');
      await preloadViews();
    });
    expect(screen.getByText('Hello Ada')).toBeTruthy();
    expect(loads).toBe(2);
    cleanup();
    // Loaded: a new mount draws the view in its first render, never the placeholder.
    shown('Grace');
    expect(screen.getByText('Hello Grace')).toBeTruthy();
    expect(document.querySelector('[data-slot="view-loading"]')).toBeNull();
    expect(loads).toBe(2);
  });
});
