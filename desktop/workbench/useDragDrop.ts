// Dragging files over the window: the drop state while a drag is over the
// workbench (cleared however the drag ends), and the dropped files taken in.
import { useCallback, useEffect, useRef, type DragEvent } from 'react';

import type { Update } from './wiring';

export function useDragDrop(update: Update, ingestFiles: (files: File[]) => Promise<void>) {
  const rootRef = useRef<HTMLDivElement>(null);
  const setDragging = useCallback(
    (dragging: boolean) => update((s) => (s.dragging === dragging ? s : { ...s, dragging })),
    [update],
  );
  useEffect(() => {
    // A drag that ends anywhere (dropped outside, cancelled) clears the state.
    const clear = () => setDragging(false);
    window.addEventListener('drop', clear);
    window.addEventListener('dragend', clear);
    return () => {
      window.removeEventListener('drop', clear);
      window.removeEventListener('dragend', clear);
    };
  }, [setDragging]);
  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    setDragging(true);
  };
  const onDragLeave = (event: DragEvent) => {
    const to = event.relatedTarget;
    if (to instanceof Node && rootRef.current?.contains(to)) return;
    setDragging(false);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    void ingestFiles([...event.dataTransfer.files]);
  };
  /** The ref and handlers for the workbench's root element. */
  return { ref: rootRef, onDragOver, onDragEnter: onDragOver, onDragLeave, onDrop };
}
