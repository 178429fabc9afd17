import { platform } from './bridge';

/**
 * Saves an export: text goes as UTF-8. It does not wait for the host; the
 * host reports a failed write itself, so only a failed hand-over is logged.
 */
export function saveOutputFile(name: string, data: string | Uint8Array | ArrayBuffer, mime: string): void {
  const bytes =
    typeof data === 'string'
      ? new TextEncoder().encode(data)
      : data instanceof Uint8Array
        ? data
        : new Uint8Array(data);
  const fail = (error: unknown) => console.error('save failed', error);
  const save = platform.saveFile;
  if (!save) {
    fail(new Error('Saving files needs the desktop program.'));
    return;
  }
  try {
    save(name, bytes, mime).catch(fail);
  } catch (error) {
    fail(error);
  }
}
