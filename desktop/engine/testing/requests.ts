// Requests the engine's tests make again and again.
import type { AnalysisOptions } from '../../core/types';
import type { AnalyzeArgs, FileHandle } from '../protocol';

/** An analysis of these files in the default workspace without a TIN (everything in scope). */
export function analyzeEverything(
  files: { remits: FileHandle[]; submissions: FileHandle[]; acks?: FileHandle[] },
  options: AnalysisOptions,
): AnalyzeArgs {
  return {
    remits: files.remits,
    submissions: files.submissions,
    acks: files.acks ?? [],
    tin: '',
    includeUnknownTin: false,
    assignedFileWs: {},
    activeWsId: 'default',
    options,
  };
}
