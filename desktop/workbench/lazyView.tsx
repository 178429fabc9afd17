// Views the landing page does not show live in their own chunks: a lazy
// view loads its module when first rendered (or in idle time after the
// landing page is drawn) and shows a quiet placeholder of the panel's size
// meanwhile. Once loaded it renders at once, without
// suspending again.
import { createElement, use, type ComponentType, type ReactNode } from 'react';

type Loader = () => Promise<unknown>;
const loaders: Loader[] = [];

/** A component that renders the one `load` answers, loading it on first use. */
export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  // Marked as React marks a settled promise, so a render after the load
  // reads the view at once instead of suspending again.
  let pending: Promise<ComponentType<P>> | undefined;
  const start = () => {
    if (pending) return pending;
    const promise: Promise<ComponentType<P>> = load().then(
      (view) => {
        Object.assign(promise, { status: 'fulfilled', value: view });
        return view;
      },
      (error: unknown) => {
        // A failed load may be tried again on the next render.
        pending = undefined;
        throw error;
      },
    );
    pending = promise;
    return promise;
  };
  loaders.push(start);
  function LazyView(props: P) {
    return createElement(use(start()), props);
  }
  return LazyView;
}

/** Loads every lazy view's module; answers when all are in. */
export function preloadViews(): Promise<void> {
  return Promise.all(loaders.map((load) => load())).then(() => undefined);
}

/**
 * Loads every lazy view's module in idle time after the first paint, one
 * module an idle period, so that no one task starts all the loads.
 */
export function preloadViewsWhenIdle(win: Window = window): void {
  let next = 0;
  const run = () => {
    const load = loaders[next];
    if (load === undefined) return;
    next += 1;
    void load().catch(() => undefined);
    later();
  };
  // Without idle callbacks: the first after a pause, the others a task each.
  const later = () => {
    if (typeof win.requestIdleCallback === 'function') win.requestIdleCallback(run, { timeout: 2000 });
    else win.setTimeout(run, next === 0 ? 200 : 0);
  };
  later();
}

/** What a tab panel shows while its view's module loads: the panel's space, kept. */
export function PanelPlaceholder(): ReactNode {
  return <div data-slot="view-loading" aria-busy="true" className="min-h-[60vh]" />;
}
