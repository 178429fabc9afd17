// For tests over the real core: an engine on the test's own thread holding
// the sample files, analysed as the workbench asks for it (every file in
// scope), with masking on or off.
import { createEngine } from '../client';
import type { Engine } from '../client';
import type { IngestEntry } from '../protocol';

export async function demoEngine(masked: boolean, today = '2026-12-16'): Promise<Engine> {
  const engine = createEngine();
  const { entries } = await engine.call('loadDemo', { today });
  const handles = (type: IngestEntry['type']) =>
    entries.filter((e) => e.type === type).map((e) => (e as { file: { handle: number } }).file.handle);
  await engine.call('analyze', {
    remits: handles('835'),
    submissions: handles('837'),
    acks: [],
    tin: '',
    includeUnknownTin: false,
    assignedFileWs: {},
    activeWsId: 'default',
    options: { today },
  });
  await engine.call('setMasking', { enabled: masked });
  return engine;
}
