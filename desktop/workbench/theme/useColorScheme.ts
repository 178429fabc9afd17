import { useCallback, useEffect, useState } from 'react';

import { applyColorScheme, colorSchemeKey, readColorScheme, storeColorScheme, type ColorScheme } from './colorScheme';

// Every mounted hook of this window hears a choice made by another one (the
// header toggle and the settings row show the same choice); other windows
// of the page's origin are heard through the storage event.
const listeners = new Set<(scheme: ColorScheme) => void>();

export function useColorScheme(): [ColorScheme, (scheme: ColorScheme) => void] {
  // The stored choice is read as the hook first renders, so the first frame
  // already shows it.
  const [scheme, setScheme] = useState<ColorScheme>(readColorScheme);

  useEffect(() => {
    applyColorScheme(readColorScheme());
    const onStorage = (event: StorageEvent) => {
      if (event.key !== colorSchemeKey && event.key !== null) return;
      const next = readColorScheme();
      setScheme(next);
      applyColorScheme(next);
    };
    listeners.add(setScheme);
    window.addEventListener('storage', onStorage);
    return () => {
      listeners.delete(setScheme);
      window.removeEventListener('storage', onStorage);
    };
  }, []);

  const choose = useCallback((next: ColorScheme) => {
    applyColorScheme(next);
    storeColorScheme(next);
    for (const listener of listeners) listener(next);
  }, []);

  return [scheme, choose];
}
