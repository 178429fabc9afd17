// A hidden picker for one ".json" file. Its value is reset before the file
// is handed on, so picking the same file again is noticed.
import { useRef, type ReactElement } from 'react';

export interface JsonFilePicker {
  open: () => void;
  input: ReactElement;
}

export function useJsonFilePicker(onFile: (file: File) => void, label: string): JsonFilePicker {
  const ref = useRef<HTMLInputElement>(null);
  const input = (
    <input
      ref={ref}
      type="file"
      accept=".json"
      hidden
      aria-label={label}
      data-slot="json-file-input"
      onChange={(event) => {
        const file = event.currentTarget.files?.[0];
        event.currentTarget.value = '';
        if (file) onFile(file);
      }}
    />
  );
  return { open: () => ref.current?.click(), input };
}

/** The text of a picked file (through a FileReader where Blob.text is missing). */
export function readFileText(file: Blob): Promise<string> {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read.'));
    reader.readAsText(file);
  });
}
