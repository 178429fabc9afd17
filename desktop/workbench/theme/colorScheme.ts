// The colour-scheme choice: kept in local storage under "color-scheme" as
// "light" or "dark" ("system" is the key's absence) and applied through the
// document's meta "color-scheme", which the colour tokens follow.
export type ColorScheme = 'system' | 'light' | 'dark';

export const colorSchemeKey = 'color-scheme';

export function readColorScheme(storage: Pick<Storage, 'getItem'> | undefined = safeStorage()): ColorScheme {
  try {
    const stored = storage?.getItem(colorSchemeKey);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    return 'system';
  }
}

// Set on the root while a scheme change is drawn: the style sheet turns
// transitions off under it, so colour transitions (a button's hover fade)
// do not fade the whole page into the new scheme.
export const schemeSwitchAttribute = 'data-scheme-switch';

export function applyColorScheme(scheme: ColorScheme, doc: Document | undefined = globalThis.document): void {
  const meta = doc?.querySelector('meta[name="color-scheme"]');
  if (!doc || !meta) return;
  const content = scheme === 'system' ? 'light dark' : scheme;
  if (meta.getAttribute('content') === content) return;
  const root = doc.documentElement;
  root.setAttribute(schemeSwitchAttribute, '');
  meta.setAttribute('content', content);
  // The new colours are resolved while transitions are off; the attribute
  // goes once a frame has been drawn with them, when nothing is left to fade.
  const view = doc.defaultView;
  if (view) view.getComputedStyle(root).getPropertyValue('color');
  const later = (run: () => void) =>
    view && typeof view.requestAnimationFrame === 'function' ? view.requestAnimationFrame(run) : setTimeout(run, 16);
  later(() => later(() => root.removeAttribute(schemeSwitchAttribute)));
}

export function storeColorScheme(scheme: ColorScheme, storage: Storage | undefined = safeStorage()): void {
  try {
    if (scheme === 'system') storage?.removeItem(colorSchemeKey);
    else storage?.setItem(colorSchemeKey, scheme);
  } catch {
    // A profile without storage keeps the choice for this page only.
  }
}

function safeStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export const darkQuery = '(prefers-color-scheme: dark)';

export function systemPrefersDark(): boolean {
  return typeof globalThis.matchMedia === 'function' && globalThis.matchMedia(darkQuery).matches;
}
