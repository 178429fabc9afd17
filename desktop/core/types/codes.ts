// Records of the adjustment reason and remark code tables, with the field
// names the core writes.

export interface CoreScenario {
  /** "S1" to "S4". */
  id: string;
  label: string;
  summary: string;
}

export interface CarcEntry {
  /** As X12 writes it: "45", "A1", "B13", "P32". */
  code: string;
  title: string;
  /** An action category key, such as "contractual". */
  category: string;
  groups: string[];
  /** When absent, the category's guidance stands in. */
  action?: string;
  /** A CoreScenario id. */
  coreScenario?: string;
}

export interface RarcEntry {
  code: string;
  text: string;
  alert: boolean;
}

/** The whole code library, read once. */
export interface CodeTables {
  carc: CarcEntry[];
  /** Every remark entry, band-filled codes included. */
  rarc: RarcEntry[];
  coreScenarios: Record<string, CoreScenario>;
  categoryLabels: Record<string, string>;
  categoryGuidance: Record<string, string>;
  groupCodeTexts: Record<string, string>;
}
