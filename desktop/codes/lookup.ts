// Lookups over the code tables the page read once, as the core looks codes
// up: the code upper-cased, neither trimmed nor padded ("a1" finds A1, "045"
// finds nothing). The maps are built once per set of tables.
import type { CarcEntry, CodeTables, CoreScenario, RarcEntry } from '../core/types';

export interface CodeLookup {
  tables: CodeTables;
  carc(code: string): CarcEntry | undefined;
  rarc(code: string): RarcEntry | undefined;
  scenario(id: string | undefined): CoreScenario | undefined;
  groupText(group: string): string | undefined;
}

const lookups = new WeakMap<CodeTables, CodeLookup>();

export function codeLookup(tables: CodeTables): CodeLookup {
  const known = lookups.get(tables);
  if (known) return known;
  const carcByCode = new Map(tables.carc.map((entry) => [entry.code, entry]));
  const rarcByCode = new Map(tables.rarc.map((entry) => [entry.code, entry]));
  const lookup: CodeLookup = {
    tables,
    carc: (code) => carcByCode.get(code.toUpperCase()),
    rarc: (code) => rarcByCode.get(code.toUpperCase()),
    scenario: (id) => (id === undefined ? undefined : tables.coreScenarios[id]),
    groupText: (group) => tables.groupCodeTexts[group],
  };
  lookups.set(tables, lookup);
  return lookup;
}

/** A reason code's title, or "Unknown code" when the table does not hold it. */
export function carcTitle(lookup: CodeLookup, code: string): string {
  return lookup.carc(code)?.title ?? 'Unknown code';
}

/** A remark code's text, or "Remark code" when the table does not hold it. */
export function rarcText(lookup: CodeLookup, code: string): string {
  return lookup.rarc(code)?.text ?? 'Remark code';
}
