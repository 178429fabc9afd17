import { useMediaQuery } from '../theme/useMediaQuery';

/** Whether the main pointer is a mouse (true) or a finger (false); a page without media queries counts as a mouse. */
export function usePointerFine(): boolean {
  return useMediaQuery('(pointer: fine)', true);
}
