// The analysis of the loaded files for the active workspace, the Redactor's
// version, and its item figures (the open item count among them).
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from 'react';

import type { AnalyzeArgs, AnalyzeReply, Engine, ItemStates, ItemStats } from '../engine';
import { isSuperseded } from '../engine';
import type { Workspace } from '../core/types';
import type { WorkbenchState } from './state';
import { messageOf, useLatest } from './wiring';

export interface AnalysisInputs {
  engine: Engine;
  state: WorkbenchState;
  active: Workspace;
  /** The remittance files within the analysed limit. */
  analysedRemits: WorkbenchState['remits'];
  anythingLoaded: boolean;
}

export interface AnalysisView {
  /** The answer to the current arguments, or the one before while they are asked. */
  reply: AnalyzeReply | null;
  analysing: boolean;
  analysisError: string | null;
  redactorVersion: number;
  /**
   * The shown analysis's item figures under the active workspace's
   * decisions (the ones before while newer are asked); null until its first.
   */
  itemStats: ItemStats | null;
  /** Open items of the shown analysis under the active workspace's decisions. */
  openItems: number;
  /** Drops the shown analysis (the files it came from are gone). */
  forgetAnalysis: () => void;
}

export function useAnalysis({ engine, state, active, analysedRemits, anythingLoaded }: AnalysisInputs): AnalysisView {
  const { settings, feeSchedule, mpfs } = active;
  const analyzeArgs = useMemo<AnalyzeArgs | null>(
    () =>
      anythingLoaded
        ? {
            remits: analysedRemits.map((f) => f.handle),
            submissions: state.submissions.map((f) => f.handle),
            acks: state.acks.map((f) => f.handle),
            tin: active.tin,
            includeUnknownTin: state.includeUnknownTin,
            assignedFileWs: state.assignedFileWs,
            activeWsId: active.id,
            options: {
              ghostDays: settings.ghostDays,
              minSamples: settings.minSamples,
              lookbackDays: settings.lookbackDays,
              rules: settings.rules,
              feeSchedule,
              mpfs,
            },
          }
        : null,
    [
      anythingLoaded,
      analysedRemits,
      state.submissions,
      state.acks,
      active.tin,
      active.id,
      state.includeUnknownTin,
      state.assignedFileWs,
      settings,
      feeSchedule,
      mpfs,
    ],
  );

  // Asked again only when its arguments change; an older answer never
  // replaces the answer to newer arguments. While intakes are still being
  // read it waits: the engine reads them one after another, and analysing
  // every partial set in between would only hold the rest up.
  const [analysed, setAnalysed] = useState<{ args: AnalyzeArgs; reply: AnalyzeReply } | null>(null);
  const [analysisError, setAnalysisError] = useState<string | null>(null);
  // The item figures shown, with what they were asked for.
  const [stats, setStats] = useState<{ analysisId: number; states: ItemStates; stats: ItemStats } | null>(null);
  const latestItems = useLatest(active.items);
  const parsing = state.parsing;
  // What was asked last; an answer to anything else is stale.
  const asked = useRef<{ engine: Engine; args: AnalyzeArgs; states: ItemStates } | null>(null);
  useEffect(() => {
    if (analyzeArgs === null || parsing) return;
    if (asked.current?.engine === engine && asked.current.args === analyzeArgs) return;
    // The decisions go with the request, not in its arguments: a changed
    // decision asks for the figures alone, never for a new analysis.
    const states = latestItems();
    const request = { engine, args: analyzeArgs, states };
    asked.current = request;
    engine.call('analyze', { ...analyzeArgs, states }, { supersede: 'workbench-analysis' }).then(
      (reply) => {
        if (asked.current !== request) return;
        // The views an analysis opens (the dashboard first) are many nodes:
        // drawn as a transition, React builds them in slices between which
        // the page's thread stays free, and shows them all at once.
        startTransition(() => {
          setAnalysisError(null);
          setAnalysed({ args: analyzeArgs, reply });
          if (reply.analysis !== null && reply.stats !== undefined)
            setStats({ analysisId: reply.analysis.analysisId, states, stats: reply.stats });
        });
      },
      (error: unknown) => {
        if (asked.current !== request || isSuperseded(error)) return;
        setAnalysisError(messageOf(error));
        setAnalysed(null);
      },
    );
  }, [engine, analyzeArgs, parsing, latestItems]);
  const reply = analyzeArgs !== null ? (analysed?.reply ?? null) : null;
  const analysing = analyzeArgs !== null && analysed?.args !== analyzeArgs && analysisError === null;
  const analysis = reply?.analysis ?? null;

  // The Redactor: rebuilt in the engine when masking changes (the analysis
  // also seeds a new one); views ask again for masked texts on each version.
  const [maskVersion, setMaskVersion] = useState(0);
  useEffect(() => {
    let current = true;
    engine.call('setMasking', { enabled: state.maskPhi }).then(
      () => current && setMaskVersion((v) => v + 1),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [engine, state.maskPhi]);
  const redactorVersion = maskVersion * 100000 + (analysis?.analysisId ?? 0);

  // The item figures under the active workspace's decisions: those the
  // analysis brought while its decisions stand, else asked for.
  const shown = analysis !== null && stats?.analysisId === analysis.analysisId ? stats : null;
  const current = shown !== null && shown.states === active.items;
  useEffect(() => {
    // An analysis on its way under these decisions brings their figures: none are asked for the one it replaces.
    const coming = analysing && asked.current?.states === active.items;
    if (analysis === null || current || coming) return undefined;
    let live = true;
    const states = active.items;
    const { analysisId } = analysis;
    engine.call('itemStats', { analysisId, states }, { supersede: 'workbench-stats' }).then(
      (answer) => live && setStats({ analysisId, states, stats: answer }),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [engine, analysis, active.items, current, analysing]);
  const itemStats = shown?.stats ?? null;
  const openItems = itemStats?.openCount ?? 0;

  const forgetAnalysis = useCallback(() => setAnalysed(null), []);
  return { reply, analysing, analysisError, redactorVersion, itemStats, openItems, forgetAnalysis };
}
