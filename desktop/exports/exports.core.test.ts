// The engine's exports on the real core, over the sample data: the workbook
// zipped in the core's part order, the CSV and the calendar as text, and an
// export of a replaced analysis refused.
import { Buffer } from 'node:buffer';

import { unzipSync } from 'fflate';
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { engineExportFile } from '../core/engineCore';
import { STALE_ANALYSIS } from '../engine/protocol';
import { analysedDemo } from '../engine/testing/demoEngine';

beforeAll(async () => {
  await loadCore();
});

const loadedEngine = () => analysedDemo();

const now = '2026-12-16T15:04:05.678Z';

describe('exports through the engine', () => {
  it('writes the workbook, the lines CSV and the calendar, masked as the views are', async () => {
    const { engine, analysisId } = await loadedEngine();
    const workbook = await engine.call('exportFile', { kind: 'workbook', analysisId, now });
    expect(workbook.name).toBe('quorvial_2026-12-16.xlsx');
    const unzipped = unzipSync(workbook.bytes);
    const parts = Object.keys(unzipped);
    expect(parts[0]).toBe('[Content_Types].xml');
    expect(parts.slice(-6)).toEqual([1, 2, 3, 4, 5, 6].map((n) => `xl/worksheets/sheet${n}.xml`));
    // The archive streamed from the core's pieces holds the parts the core
    // writes whole, byte for byte, in their order.
    const whole = engineExportFile({ kind: 'workbook', analysisId, now });
    if (!('parts' in whole)) throw new Error('the workbook comes as parts');
    expect(parts).toEqual(whole.parts.map((part) => part.path));
    for (const part of whole.parts)
      expect(Buffer.from(unzipped[part.path]!).equals(Buffer.from(part.bytes))).toBe(true);

    const csv = await engine.call('exportFile', { kind: 'linesCsv', analysisId, now });
    expect([...csv.bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = new TextDecoder().decode(csv.bytes);
    expect(text.endsWith('\r\n')).toBe(true);
    expect(csv.mediaType).toBe('text/csv;charset=utf-8');

    const ics = await engine.call('exportFile', { kind: 'deadlines', analysisId, now, states: {} });
    expect(ics.name).toBe('quorvial_deadlines_2026-12-16.ics');
    expect(new TextDecoder().decode(ics.bytes)).toMatch(/^BEGIN:VCALENDAR\r\n/);

    await engine.call('setMasking', { enabled: true });
    const masked = await engine.call('exportFile', { kind: 'linesCsv', analysisId, now });
    expect(masked.name).toBe('quorvial_lines_2026-12-16_redacted.csv');
    expect(new TextDecoder().decode(masked.bytes)).toMatch(/PCN-1/);
    engine.terminate();
  });

  it('refuses an export of a replaced analysis', async () => {
    const { engine, analysisId, args } = await loadedEngine();
    await engine.call('analyze', { ...args, options: { ...args.options, ghostDays: 60 } });
    await expect(engine.call('exportFile', { kind: 'workbook', analysisId, now })).rejects.toMatchObject({
      name: STALE_ANALYSIS,
    });
    engine.terminate();
  });
});
