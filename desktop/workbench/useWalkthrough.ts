// The sample data's walkthrough: its three steps (the payments, a flagged
// claim, the workbook), and leaving the sample data for the user's own files.
import { useCallback } from 'react';

import { flaggedClaimId, markStep, withoutDemoParam } from '../demo/demoSteps';
import type { Latest, Update } from './wiring';

export interface WalkthroughInputs {
  update: Update;
  latest: () => Latest;
  clearAll: () => void;
  openPicker: () => void;
  /** Saves the workbook of the shown analysis (the third step). */
  exportWorkbook: () => void;
}

export function useWalkthrough({ update, latest, clearAll, openPicker, exportWorkbook }: WalkthroughInputs) {
  const exitDemo = useCallback(() => {
    clearAll();
    const shortened = withoutDemoParam(window.location.href);
    if (shortened !== null) window.history.replaceState(window.history.state, '', shortened);
  }, [clearAll]);
  const tryOwnFiles = useCallback(() => {
    exitDemo();
    openPicker();
  }, [exitDemo, openPicker]);
  const showFlaggedClaim = useCallback(async () => {
    update((s) => ({ ...markStep(s, 2), activeTab: 'queue' }));
    const { engine: current, analysisId } = latest();
    if (analysisId === null) return;
    try {
      const claimId = await flaggedClaimId(current, analysisId);
      // Files loaded or cleared meanwhile make the answer another analysis's.
      if (claimId !== null && latest().analysisId === analysisId) update((s) => ({ ...s, openClaimId: claimId }));
    } catch (error) {
      console.error('the flagged claim could not be found', error);
    }
  }, [update, latest]);
  const runStep = (n: number) => {
    if (n === 1) update((s) => ({ ...markStep(s, 1), activeTab: 'payments' }));
    else if (n === 2) void showFlaggedClaim();
    else {
      update((s) => markStep(s, 3));
      exportWorkbook();
    }
  };
  return { exitDemo, tryOwnFiles, runStep };
}
