import { platform } from './bridge';

/**
 * Saves an export: text goes as UTF-8. It hands the file to the host without
 * waiting; the promise it returns settles once the host has answered: null
 * when the host took the file, else the reason it gave. It never rejects. A
 * failure to write the file after the save dialog is the host's own to
 * report; a refused hand-over is also logged.
 */
export function saveOutputFile(
  name: string,
  data: string | Uint8Array | ArrayBuffer,
  mime: string,
): Promise<string | null> {
  const bytes =
    typeof data === 'string'
      ? new TextEncoder().encode(data)
      : data instanceof Uint8Array
        ? data
        : new Uint8Array(data);
  const fail = (error: unknown): string => {
    console.error('save failed', error);
    return error instanceof Error ? error.message : String(error);
  };
  const save = platform.saveFile;
  if (!save) return Promise.resolve(fail(new Error('Saving files needs the desktop program.')));
  try {
    return save(name, bytes, mime).then(() => null, fail);
  } catch (error) {
    return Promise.resolve(fail(error));
  }
}
