import { afterEach, describe, expect, it, vi } from 'vitest';

import type { ExportRequest } from '../engine';
import type { ExportRuns } from './exportRuns';
import { dialogSlots, exportSlots, type WorkbenchView } from './panels';
import { clearSlots } from './testing/slots';
import { exportButtons } from './useExports';

afterEach(() => clearSlots());

function fakeRuns(busy: string[] = []) {
  const start = vi.fn();
  const runs = { start, isBusy: (kind: string) => busy.includes(kind) } as unknown as ExportRuns<ExportRequest>;
  return { runs, start };
}

const now = () => Date.UTC(2026, 2, 5, 12);
const wb = { today: '2026-03-05' } as unknown as WorkbenchView;

describe('the toolbar exports', () => {
  it('lists the exports whose writers are there, in order, with the raw X12 last', () => {
    clearSlots();
    exportSlots.deadlines = () => ({ kind: 'deadlines' }) as ExportRequest;
    exportSlots.workbook = () => ({ kind: 'workbook' }) as ExportRequest;
    dialogSlots.layouts = () => null;
    const { runs, start } = fakeRuns(['deadlines']);
    const buttons = exportButtons({ wb, remitFiles: 1, maskPhi: true, runs, now, openLayouts: vi.fn() });
    expect(buttons.map((b) => [b.label, b.disabled, b.busy ?? false])).toEqual([
      ['Excel (6 tabs)', false, false],
      ['Custom CSV Layouts', false, false],
      ['Deadlines .ics', false, true],
      ['Raw X12 (redacted)', false, false],
    ]);
    buttons[0]!.onClick();
    buttons[3]!.onClick();
    expect(start.mock.calls).toEqual([
      ['workbook', { kind: 'workbook' }],
      ['rawX12', { kind: 'rawX12', today: '2026-03-05' }],
    ]);
  });

  it('keeps every export off until there is an analysis, and the raw X12 until there is a remittance file', () => {
    clearSlots();
    exportSlots.linesCsv = () => ({ kind: 'linesCsv' }) as ExportRequest;
    const { runs, start } = fakeRuns();
    const buttons = exportButtons({ wb: null, remitFiles: 0, maskPhi: false, runs, now, openLayouts: vi.fn() });
    expect(buttons.map((b) => [b.label, b.disabled])).toEqual([
      ['CSV', true],
      ['Raw X12', true],
    ]);
    for (const button of buttons) button.onClick();
    expect(start).not.toHaveBeenCalled();
  });
});
