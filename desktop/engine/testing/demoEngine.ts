// For tests over the real core: an engine on the test's own thread holding
// the sample files, analysed as the workbench asks for it (every file in
// scope), with masking on or off.
import { createEngine } from '../client';
import type { Engine } from '../client';
import type { AnalysisHead, AnalyzeArgs, IngestEntry } from '../protocol';

/** The sample data read and analysed, with the request that analysed it. */
export async function analysedDemo(
  today = '2026-12-16',
): Promise<{ engine: Engine; analysis: AnalysisHead; analysisId: number; args: AnalyzeArgs }> {
  const engine = createEngine();
  const { entries } = await engine.call('loadDemo', { today });
  const handles = (type: IngestEntry['type']) =>
    entries.filter((e) => e.type === type).map((e) => (e as { file: { handle: number } }).file.handle);
  const args: AnalyzeArgs = {
    remits: handles('835'),
    submissions: handles('837'),
    acks: [],
    tin: '',
    includeUnknownTin: false,
    assignedFileWs: {},
    activeWsId: 'default',
    options: { today },
  };
  const { analysis } = await engine.call('analyze', args);
  if (!analysis) throw new Error('The sample data gave no analysis.');
  return { engine, analysis, analysisId: analysis.analysisId, args };
}

export async function demoEngine(masked: boolean, today = '2026-12-16'): Promise<Engine> {
  const { engine } = await analysedDemo(today);
  await engine.call('setMasking', { enabled: masked });
  return engine;
}
