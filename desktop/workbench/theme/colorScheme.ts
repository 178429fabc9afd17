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

export function applyColorScheme(scheme: ColorScheme, doc: Document | undefined = globalThis.document): void {
  const meta = doc?.querySelector('meta[name="color-scheme"]');
  meta?.setAttribute('content', scheme === 'system' ? 'light dark' : scheme);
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
