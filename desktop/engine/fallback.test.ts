// The engine behind its worker's messages (the worker's own serving code at
// the far end of a message channel: requests and answers cloned, buffers
// transferred) gives the same answers as the same engine on the page's
// thread, call for call.
import { afterAll, beforeAll, expect, it } from 'vitest';

import { generateDemoFiles, loadCore } from '../core';
import type { Engine } from './client';
import { engineOver, workerTransport } from './client';
import { loadHandlers } from './handlers';
import { pageTransport } from './pageEngine';
import type { EngineScope } from './server';
import { serveEngine } from './server';
import type { IngestEntry } from './protocol';
import { analyzeEverything } from './testing/requests';

const today = '2026-12-16';
const channel = new MessageChannel();
beforeAll(async () => {
  await loadCore();
});
afterAll(() => {
  channel.port1.close();
  channel.port2.close();
});

// The page's end of the channel, shaped as the Worker the transport expects.
function channelWorker(): Worker {
  serveEngine(channel.port2 as unknown as EngineScope, loadHandlers());
  channel.port2.start();
  channel.port1.start();
  return Object.assign(channel.port1, { terminate: () => channel.port1.close() }) as unknown as Worker;
}

// What a workbench asks for the sample data and one own file, masked and not.
async function scenario(engine: Engine): Promise<unknown[]> {
  const answers: unknown[] = [];
  const files = generateDemoFiles(today);
  const demo = await engine.call('loadDemo', { today });
  // A file the page holds as bytes, and one it only hands over (the engine reads it).
  const own = await engine.call('ingest', {
    files: [
      { name: 'own.835', buffer: new TextEncoder().encode(files[2]!.text) },
      { name: 'picked.837', file: new Blob([files[0]!.text]) },
    ],
    counter: 'worker',
  });
  answers.push(demo.entries, own.entries);
  const handles = (type: '835' | '837') =>
    [...demo.entries, ...own.entries].flatMap((e) => (e.type === type ? [e.file.handle] : []));
  for (const masked of [false, true]) {
    answers.push(await engine.call('setMasking', { enabled: masked }));
    const { scope, analysis } = await engine.call(
      'analyze',
      analyzeEverything({ remits: handles('835'), submissions: handles('837') }, { today }),
    );
    const analysisId = analysis!.analysisId;
    answers.push(scope, analysis);
    answers.push(await engine.call('tokens', { kind: 'payee', values: ['1999999984'] }));
    answers.push(await engine.call('itemStats', { analysisId, states: {} }));
    const queue = await engine.call('queuePage', {
      analysisId,
      filter: { type: 'all', payer: 'all', status: 'open', search: 'co' },
      states: {},
      offset: 0,
      limit: 50,
    });
    const claims = await engine.call('claimsPage', {
      analysisId,
      filter: { outcome: 'all', search: '' },
      offset: 0,
      limit: 100,
    });
    answers.push(queue, claims);
    for (const row of claims.rows.slice(0, 5))
      answers.push(await engine.call('claimDetail', { analysisId, claimId: row.claimId }));
    const raw = await engine.call('exportFile', { kind: 'rawX12', today });
    answers.push(raw.name, raw.mediaType, new TextDecoder().decode(raw.bytes));
  }
  answers.push(await engine.call('clear', {}));
  return answers;
}

// Handles, analysis ids and timings are the engine state's own numbering.
function normalised(answers: unknown[]): unknown {
  return JSON.parse(
    JSON.stringify(answers, (key, value: unknown) =>
      ['handle', 'fileHandle', 'analysisId', 'ms'].includes(key) ? 0 : value,
    ),
  );
}

// Two engines over the sample data: slow on a busy machine; not a timing.
it('answers through the worker messages as on the page', { timeout: 30_000 }, async () => {
  // Both ends share this realm's one core, one after the other.
  const onPage = engineOver('page', pageTransport());
  const page = await scenario(onPage);
  onPage.terminate();
  const inWorker = engineOver('worker', workerTransport(channelWorker()));
  const worker = await scenario(inWorker);
  expect(normalised(worker)).toEqual(normalised(page));
  // The picked file reads as the same file among the sample data.
  const [demoEntries, ownEntries] = page as [IngestEntry[], IngestEntry[]];
  const picked = ownEntries[1]!;
  const same = demoEntries.find(
    (e) => e.type === picked.type && 'file' in e && e.file.name === generateDemoFiles(today)[0]!.name,
  );
  expect(picked.type).toBe('837');
  expect(normalised([{ ...picked, file: { ...(picked as { file: object }).file, id: '', name: '' } }])).toEqual(
    normalised([{ ...same, file: { ...(same as { file: object }).file, id: '', name: '' } }]),
  );
  expect(JSON.stringify(page).length).toBeGreaterThan(10_000);
  inWorker.terminate();
});
