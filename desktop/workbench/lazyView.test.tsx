// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { lazyView, PanelPlaceholder, preloadViews, preloadViewsWhenIdle } from './lazyView';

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

describe('preloading when idle', () => {
  // A window whose idle callbacks and timers the test runs one at a time.
  function steppedWindow(idle: boolean) {
    const queued: (() => void)[] = [];
    const delays: number[] = [];
    const win = {
      requestIdleCallback: idle ? (run: () => void) => queued.push(run) : undefined,
      setTimeout: (run: () => void, delay: number) => {
        delays.push(delay);
        queued.push(run);
      },
    } as unknown as Window;
    return { win, queued, delays };
  }

  it.each([
    ['idle callbacks', true],
    ['timers', false],
  ])('with %s starts one module a step until every view is loading', async (_, idle) => {
    const started: string[] = [];
    const names = ['first', 'second', 'third'];
    for (const name of names)
      lazyView(async () => {
        started.push(name);
        return Greeting;
      });
    const { win, queued, delays } = steppedWindow(idle);
    preloadViewsWhenIdle(win);
    let steps = 0;
    while (queued.length > 0) {
      const before = started.length;
      queued.shift()!();
      steps += 1;
      expect(started.length - before).toBeLessThanOrEqual(1);
    }
    // Views made earlier in this file are asked again too (already loaded), a step each.
    expect(started).toEqual(names);
    expect(steps).toBeGreaterThan(names.length);
    if (!idle) expect(delays.slice(0, 2)).toEqual([200, 0]);
    await preloadViews();
  });
});
