// The toolbar's exports: each run names its file (dated, "_redacted" while
// masking) and saves it through the host, and the buttons in their order.
import { useCallback } from 'react';

import type { ExportRequest } from '../engine';
import { exportAndSave } from '../exports/saveExport';
import { exportName, utcDate, type ExportKind } from './derive';
import { useExportRuns, type ExportRuns } from './exportRuns';
import { dialogSlots, exportSlots, type WorkbenchView } from './panels';
import type { ExportButton } from './shell/Toolbar';
import type { Latest } from './wiring';

const exportLabels: Record<Exclude<ExportKind, 'rawX12'>, string> = {
  workbook: 'Excel (6 tabs)',
  linesCsv: 'CSV',
  monthlyReport: 'Client Monthly PDF',
  deadlines: 'Deadlines .ics',
};

/** The exports building, the line naming a long one, and the last failure. */
export function useExports(latest: () => Latest, now: () => number): ExportRuns<ExportRequest> {
  return useExportRuns<ExportRequest>(
    useCallback(
      (kind, request, onProgress) => {
        const { state, engine } = latest();
        const masked = state.maskPhi;
        const date = utcDate(now());
        return exportAndSave(engine, request, () => exportName(kind, date, masked), onProgress);
      },
      [now, latest],
    ),
  );
}

/** Saves the workbook of the shown analysis, where the workbook's writer is there. */
export function exportWorkbook(wb: WorkbenchView | null, runs: ExportRuns<ExportRequest>): void {
  const build = exportSlots.workbook;
  if (wb !== null && build) runs.start('workbook', build(wb));
}

export interface ExportButtonInputs {
  wb: WorkbenchView | null;
  /** Remittance files in the scope: the raw X12 export needs one. */
  remitFiles: number;
  maskPhi: boolean;
  runs: ExportRuns<ExportRequest>;
  now: () => number;
  openLayouts: () => void;
}

/** The toolbar's exports in their order; one whose writer is not there has no button. */
export function exportButtons({ wb, remitFiles, maskPhi, runs, now, openLayouts }: ExportButtonInputs): ExportButton[] {
  const buttons: ExportButton[] = [];
  for (const kind of ['workbook', 'linesCsv', 'layouts', 'monthlyReport', 'deadlines'] as const) {
    if (kind === 'layouts') {
      if (dialogSlots.layouts)
        buttons.push({ label: 'Custom CSV Layouts', disabled: wb === null, onClick: openLayouts });
      continue;
    }
    const build = exportSlots[kind];
    if (build)
      buttons.push({
        label: exportLabels[kind],
        disabled: wb === null,
        busy: runs.isBusy(kind),
        onClick: () => wb && runs.start(kind, build(wb)),
      });
  }
  buttons.push({
    label: maskPhi ? 'Raw X12 (redacted)' : 'Raw X12',
    disabled: remitFiles === 0,
    busy: runs.isBusy('rawX12'),
    onClick: () => {
      if (remitFiles === 0) return;
      runs.start('rawX12', { kind: 'rawX12', today: utcDate(now()) });
    },
  });
  return buttons;
}
