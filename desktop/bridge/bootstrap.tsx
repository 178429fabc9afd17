// Runs once when the page's main module loads, before anything is rendered.
import { StrictMode, startTransition, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';

import { desktopMembers, installBridge } from './bridge';
import { developmentPort } from './config';
import { installLinkCapture } from './links';
import { openUrl } from './shell';

export type OperatingSystem = 'macos' | 'windows' | 'linux';

export function detectOs(userAgent: string): OperatingSystem {
  if (/Mac OS X|Macintosh/.test(userAgent)) return 'macos';
  if (userAgent.includes('Windows')) return 'windows';
  return 'linux';
}

const textInputTypes = new Set(['', 'text', 'search', 'email', 'url', 'tel', 'password', 'number']);

function isInsideTextField(target: EventTarget | null): boolean {
  const start = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  const field = start?.closest('input, textarea');
  if (!field) return false;
  if (field.tagName === 'TEXTAREA') return true;
  return textInputTypes.has((field.getAttribute('type') ?? '').toLowerCase());
}

/** No context menu outside text fields and no reload from the keyboard, as in a native program. */
export function installNativeFeel(win: Window): () => void {
  const onContextMenu = (event: MouseEvent) => {
    if (!isInsideTextField(event.target)) event.preventDefault();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const key = event.key.toLowerCase();
    if (key === 'f5' || (key === 'r' && (event.ctrlKey || event.metaKey))) event.preventDefault();
  };
  win.document.addEventListener('contextmenu', onContextMenu);
  win.addEventListener('keydown', onKeyDown);
  return () => {
    win.document.removeEventListener('contextmenu', onContextMenu);
    win.removeEventListener('keydown', onKeyDown);
  };
}

export interface BootstrapOptions {
  /** The page's root view; `initialDemo` is true when the address asks for the sample data. */
  render: (initialDemo: boolean) => ReactNode;
  /** Awaited before the first render (the core). */
  ready?: Promise<unknown>;
  win?: Window;
}

/** Steps before the render: the operating system, the bridge, links and keys. Returns the undo of the listeners. */
export function prepareDesktop(win: Window = window): () => void {
  const root = win.document.documentElement;
  root.dataset.os = detectOs(win.navigator.userAgent);
  root.dataset.shell = 'desktop';
  installBridge(desktopMembers());
  const removeLinks = installLinkCapture(win.document, openUrl);
  // The development server keeps the browser's menu and reload keys.
  const removeFeel = win.location.port !== developmentPort ? installNativeFeel(win) : () => undefined;
  return () => {
    removeLinks();
    removeFeel();
  };
}

export function initialDemoRequested(search: string): boolean {
  return new URLSearchParams(search).get('demo') === '1';
}

export async function bootstrap({ render, ready, win = window }: BootstrapOptions): Promise<void> {
  prepareDesktop(win);
  const container = win.document.getElementById('root');
  if (!container) throw new Error('The page has no root element.');
  try {
    await ready;
  } catch (error) {
    container.textContent = `Quorvial could not start: ${error instanceof Error ? error.message : String(error)}`;
    throw error;
  }
  // The render starts in a task after the one that finished loading the core.
  await new Promise<void>((resolve) => win.setTimeout(resolve, 0));
  // Drawn as a transition: React builds the first view in slices between
  // which the page's thread stays free, instead of in one long task.
  const root = createRoot(container);
  startTransition(() => root.render(<StrictMode>{render(initialDemoRequested(win.location.search))}</StrictMode>));
}
