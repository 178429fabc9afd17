import { darkQuery } from './colorScheme';
import { useMediaQuery } from './useMediaQuery';

/** Whether the operating system prefers a dark scheme, followed while mounted. */
export function usePrefersDark(): boolean {
  return useMediaQuery(darkQuery, false);
}
