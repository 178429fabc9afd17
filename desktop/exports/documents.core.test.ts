// The documents through the engine on the real core, over the sample data:
// the monthly report, the two appeal letters and the single-claim extract,
// their names masked and unmasked, and a request of a replaced analysis
// refused.
import { unzipSync } from 'fflate';
import { beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { STALE_ANALYSIS } from '../engine/protocol';
import { analysedDemo } from '../engine/testing/demoEngine';

beforeAll(async () => {
  await loadCore();
});

const today = '2026-12-16';
const now = '2026-12-16T15:04:05.678Z';

async function loadedEngine() {
  const { engine, analysisId, args } = await analysedDemo(today);
  const page = await engine.call('queuePage', {
    analysisId,
    filter: { type: 'all', payer: 'all', status: 'all', search: '' },
    states: {},
    offset: 0,
    limit: 500,
  });
  const withClaim = page.rows.find((r) => r.claimId !== undefined && r.type !== 'plb')!;
  return { engine, analysisId, args, row: withClaim };
}

const text = (bytes: Uint8Array) => new TextDecoder('latin1').decode(bytes);
const safe = (part: string) => part.replace(/[^A-Za-z0-9_-]/g, '') || 'claim';

describe('documents through the engine', () => {
  it('writes the report, the letters and the extract under the engine’s names', async () => {
    const { engine, analysisId, row } = await loadedEngine();
    const ws = { workspaceName: 'Harbor Clinic', tin: '123456789' };

    const report = await engine.call('exportFile', { kind: 'monthlyReport', analysisId, now, ...ws, states: {} });
    expect(report.name).toBe('quorvial_monthly_report_2026-12-16.pdf');
    expect(report.mediaType).toBe('application/pdf');
    expect(text(report.bytes.slice(0, 5))).toBe('%PDF-');

    const pdf = await engine.call('exportFile', { kind: 'appealPdf', analysisId, now, itemId: row.key, ...ws });
    expect(pdf.name).toBe(`quorvial_appeal_${safe(row.identifier)}.pdf`);
    expect(text(pdf.bytes.slice(0, 5))).toBe('%PDF-');

    const docx = await engine.call('exportFile', { kind: 'appealDocx', analysisId, now, itemId: row.key, ...ws });
    expect(docx.name).toBe(`quorvial_appeal_${safe(row.identifier)}.docx`);
    expect(docx.mediaType).toBe('application/vnd.openxmlformats-officedocument.wordprocessingml.document');
    expect(Object.keys(unzipSync(docx.bytes))).toEqual(['[Content_Types].xml', '_rels/.rels', 'word/document.xml']);

    const claimId = row.claimId!;
    const eob = await engine.call('exportFile', { kind: 'claimExtract', analysisId, now, claimId });
    expect(eob.name).toMatch(/^quorvial_eob_[A-Za-z0-9_-]+\.pdf$/);
    expect(eob.name).not.toMatch(/_redacted/);
    expect(text(eob.bytes.slice(0, 5))).toBe('%PDF-');

    await engine.call('setMasking', { enabled: true });
    const maskedReport = await engine.call('exportFile', { kind: 'monthlyReport', analysisId, now, ...ws, states: {} });
    expect(maskedReport.name).toBe('quorvial_monthly_report_2026-12-16_redacted.pdf');
    const maskedEob = await engine.call('exportFile', { kind: 'claimExtract', analysisId, now, claimId });
    expect(maskedEob.name).toMatch(/^quorvial_eob_PCN-\d+_redacted\.pdf$/);
    // Appeal letters carry the tokens inside; their names are never marked.
    const maskedLetter = await engine.call('exportFile', {
      kind: 'appealPdf',
      analysisId,
      now,
      itemId: row.key,
      ...ws,
    });
    expect(maskedLetter.name).toMatch(/^quorvial_appeal_PCN-\d+\.pdf$/);
    engine.terminate();
  });

  it('refuses a replaced analysis, an unknown item and an unknown claim', async () => {
    const { engine, analysisId, args, row } = await loadedEngine();
    const ws = { workspaceName: 'W', tin: '' };
    await expect(
      engine.call('exportFile', { kind: 'appealPdf', analysisId, now, itemId: 'no such item', ...ws }),
    ).rejects.toThrow('That item is no longer in the recovery queue.');
    await expect(engine.call('exportFile', { kind: 'claimExtract', analysisId, now, claimId: 'nope' })).rejects.toThrow(
      'That claim is not in the loaded remittances.',
    );
    await engine.call('analyze', { ...args, options: { ...args.options, ghostDays: 60 } });
    for (const request of [
      { kind: 'monthlyReport' as const, analysisId, now, ...ws, states: {} },
      { kind: 'appealDocx' as const, analysisId, now, itemId: row.key, ...ws },
      { kind: 'claimExtract' as const, analysisId, now, claimId: row.claimId! },
    ])
      await expect(engine.call('exportFile', request)).rejects.toMatchObject({ name: STALE_ANALYSIS });
    engine.terminate();
  });
});
