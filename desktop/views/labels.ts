// The label tables of the analysis, read once from the core so that every
// view names types, classes, tiers and statuses as the writers do.
import { coreModule } from '../core';
import type { EvidenceTier, LineClass, WorkItemType, WorkStatus } from '../core/types';

declare module '../core/module' {
  interface CoreModule {
    labelsJson(): string;
  }
}

export interface Label<K extends string> {
  key: K;
  label: string;
}

export interface LabelTables {
  evidenceTierLabels: Label<EvidenceTier>[];
  itemTypeLabels: Label<WorkItemType>[];
  lineClassLabels: Label<LineClass>[];
  workStatusLabels: Label<WorkStatus>[];
}

let tables: LabelTables | undefined;

export function labelTables(): LabelTables {
  tables ??= JSON.parse(coreModule().labelsJson()) as LabelTables;
  return tables;
}

export function labelOf<K extends string>(table: readonly Label<K>[], key: K): string {
  return table.find((entry) => entry.key === key)?.label ?? key;
}
