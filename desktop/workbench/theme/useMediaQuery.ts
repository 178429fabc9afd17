import { useEffect, useState } from 'react';

function matches(query: string, fallback: boolean): boolean {
  return typeof window.matchMedia === 'function' ? window.matchMedia(query).matches : fallback;
}

/** Whether a media query matches, followed while mounted; `fallback` where media queries are missing. */
export function useMediaQuery(query: string, fallback: boolean): boolean {
  const [on, setOn] = useState(() => matches(query, fallback));
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return undefined;
    const list = window.matchMedia(query);
    const onChange = () => setOn(list.matches);
    onChange();
    list.addEventListener('change', onChange);
    return () => list.removeEventListener('change', onChange);
  }, [query]);
  return on;
}
