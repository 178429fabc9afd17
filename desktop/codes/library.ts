// What the code library shows for a search text and its two filters. Both
// tables are walked whole on every change: 369 and 1,112 entries are cheap,
// and the remark list is cut to its first 200 only while nothing is searched.
import type { CarcEntry, CodeTables, RarcEntry } from '../core/types';
import { formatCount } from '../workbench/atoms/count';

export interface LibraryFilter {
  /** As typed, not trimmed: a single blank matches every entry. */
  search: string;
  category: string;
  scenario: string;
}

export const emptyLibraryFilter: LibraryFilter = { search: '', category: 'all', scenario: 'all' };

/** Remark rows shown while the search box is empty. */
export const unsearchedRemarkRows = 200;

export interface LibraryResult {
  carc: CarcEntry[];
  /** Every remark entry that matches. */
  rarcMatching: number;
  /** The remark entries drawn. */
  rarcShown: RarcEntry[];
}

function carcPasses(entry: CarcEntry, filter: LibraryFilter, q: string): boolean {
  if (filter.category !== 'all' && entry.category !== filter.category) return false;
  if (filter.scenario !== 'all' && entry.coreScenario !== filter.scenario) return false;
  if (q === '') return true;
  if (entry.code.toLowerCase() === q) return true;
  return `${entry.code} ${entry.title} ${entry.action ?? ''}`.toLowerCase().includes(q);
}

function rarcMatches(entry: RarcEntry, q: string): boolean {
  if (q === '') return true;
  if (entry.code.toLowerCase() === q) return true;
  return `${entry.code} ${entry.text}`.toLowerCase().includes(q);
}

export function filterLibrary(tables: CodeTables, filter: LibraryFilter): LibraryResult {
  const q = filter.search.toLowerCase();
  const carc = tables.carc.filter((entry) => carcPasses(entry, filter, q));
  const rarc = tables.rarc.filter((entry) => rarcMatches(entry, q));
  return {
    carc,
    rarcMatching: rarc.length,
    rarcShown: filter.search === '' ? rarc.slice(0, unsearchedRemarkRows) : rarc,
  };
}

/** The small print under the remark card's heading, or null when every match is drawn or a search is typed. */
export function remarkCutNote(tables: CodeTables, filter: LibraryFilter, result: LibraryResult): string | null {
  if (filter.search !== '' || result.rarcShown.length >= result.rarcMatching) return null;
  return (
    `Showing first ${formatCount(result.rarcShown.length)} of ${formatCount(result.rarcMatching)} bundled RARCs — ` +
    `type a code or keyword above to search all ${formatCount(tables.rarc.length)}.`
  );
}

export function libraryFooter(tables: CodeTables): string {
  return (
    `${formatCount(tables.carc.length)} CARCs & ${formatCount(tables.rarc.length)} RARCs + CAQH CORE Business Scenarios bundled offline ` +
    'in the app. Plain-English paraphrases — confirm against the current X12 code lists for adjudication decisions.'
  );
}
