// One export, start to end: the engine writes the file, the host saves it.
// What went wrong comes back as the sentence the user sees; nothing else
// changes when either step fails.
import { saveOutputFile } from '../bridge';
import { STALE_ANALYSIS, type Engine, type ExportRequest, type ExportResult } from '../engine';

/** The user's sentence for an export the engine could not write. */
export function exportFailureText(error: unknown): string {
  if (error instanceof Error && error.name === STALE_ANALYSIS)
    return 'The analysis changed while the file was written. Try again.';
  const message = error instanceof Error ? error.message : String(error);
  return `The file could not be written: ${message}`;
}

/** The user's sentence for a file the host would not take, with its reason. */
export function saveFailureText(reason: string): string {
  return `The file could not be saved: ${reason}`;
}

/**
 * Has the engine write `request` and hands the file to the host under
 * `name` (the engine's own name for the file when none is given), telling
 * `onProgress` the share written where the engine knows it. Resolves
 * to null once the host took it, else to the failure's sentence.
 */
export async function exportAndSave(
  engine: Engine,
  request: ExportRequest,
  name?: (file: ExportResult) => string,
  onProgress?: (share: number) => void,
): Promise<string | null> {
  let file: ExportResult;
  try {
    file = await engine.call('exportFile', request, onProgress ? { onProgress } : undefined);
  } catch (error) {
    return exportFailureText(error);
  }
  const reason = await saveOutputFile(name ? name(file) : file.name, file.bytes, file.mediaType);
  return reason === null ? null : saveFailureText(reason);
}
