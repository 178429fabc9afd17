import { describe, expect, it } from 'vitest';

import type { Workspace } from '../core/types';
import type { RemitSummary } from '../engine';
import { exportName, incomingNoticeText, isolateCandidates } from './derive';
import { countNetwork, networkText } from './shell/networkCount';
import { summaryLine } from './shell/summaryLine';

const file = (payees: { tin: string; npi: string; name: string }[]) => ({ payees }) as unknown as RemitSummary;

describe('isolate candidates', () => {
  it('keys payees by TIN, else NPI, first seen first, without those a workspace already has', () => {
    const remits = [
      file([
        { tin: ' 111 ', npi: '', name: 'One' },
        { tin: '', npi: '222', name: '' },
        { tin: '', npi: '', name: 'Nobody' },
      ]),
      file([
        { tin: '111', npi: '', name: 'Later name' },
        { tin: '333', npi: '', name: 'Three' },
      ]),
    ];
    const workspaces = [{ tin: '' }, { tin: '333' }] as Workspace[];
    expect(isolateCandidates(remits, workspaces)).toEqual([
      { key: '111', name: 'One' },
      { key: '222', name: 'TIN 222' },
    ]);
  });
});

describe('texts', () => {
  const files = (n: number) => Array.from({ length: n }, (_, i) => new File([], `${'abcde'[i]}.835`));

  it.each([
    ['watch', 5, '5 new files imported from your watch folder: a.835, b.835, c.835…'],
    ['watch', 1, '1 new file imported from your watch folder: a.835'],
    ['open', 1, 'Opened a.835'],
    ['open', 3, 'Opened a.835, b.835, c.835'],
  ] as const)('%s batch of %i: %s', (source, n, text) => {
    expect(incomingNoticeText({ source, files: files(n) })).toBe(text);
  });

  it.each([
    ['workbook', false, 'quorvial_2026-03-01.xlsx'],
    ['workbook', true, 'quorvial_2026-03-01_redacted.xlsx'],
    ['linesCsv', false, 'quorvial_lines_2026-03-01.csv'],
    ['linesCsv', true, 'quorvial_lines_2026-03-01_redacted.csv'],
    ['monthlyReport', true, 'quorvial_monthly_report_2026-03-01_redacted.pdf'],
    ['rawX12', false, 'quorvial_raw_original_2026-03-01.txt'],
    ['rawX12', true, 'quorvial_raw_redacted_2026-03-01.txt'],
    ['deadlines', true, 'quorvial_deadlines_2026-03-01.ics'],
  ] as const)('%s, masked %s: %s', (kind, masked, name) => {
    expect(exportName(kind, '2026-03-01', masked)).toBe(name);
  });

  it.each([
    [{ remitFiles: 1, payments: 1, claims: 1, parseMs: 7 }, '1 ERA file · 1 payments · 1 claims · 7 ms'],
    [
      { remitFiles: 3, payments: 5, claims: 40, submissionFiles: 1, submittedClaims: 38, parseMs: 120 },
      '3 ERA files · 5 payments · 40 claims · 38 submitted · 120 ms',
    ],
    [{ remitFiles: 0, ackFiles: 2 }, '0 ERA files · 0 payments · 0 claims · 2 277CA/999 ack files'],
    [{ remitFiles: 2, ackFiles: 1 }, '2 ERA files · 0 payments · 0 claims · 1 277CA/999 ack file'],
    [
      { remitFiles: 500, payments: 1500, claims: 50000, submissionFiles: 500, submittedClaims: 56645, parseMs: 1250 },
      '500 ERA files · 1,500 payments · 50,000 claims · 56,645 submitted · 1,250 ms',
    ],
  ])('summary %j', (counts, line) => {
    expect(
      summaryLine({
        payments: 0,
        claims: 0,
        submissionFiles: 0,
        submittedClaims: 0,
        ackFiles: 0,
        parseMs: null,
        ...counts,
      }),
    ).toBe(line);
  });

  it('counts the requests since a moment, leaving out blob: and data:', () => {
    const entries = [
      { name: 'http://x/a.js', startTime: 5, transferSize: 100 },
      { name: 'http://x/b.js', startTime: 10, transferSize: 40 },
      { name: 'blob:abc', startTime: 11, transferSize: 9 },
      { name: 'data:text/plain,x', startTime: 12 },
      { name: 'http://x/c', startTime: 13 },
    ];
    expect(networkText(countNetwork(entries, 10))).toBe('Network since load: 2 requests · 40 B');
    expect(networkText(countNetwork(entries, 13))).toBe('Network since load: 1 request · 0 B');
  });
});
