// The library's filters over the real tables. Titles and texts are written
// by hand, so searches assert what must be among the results, not counts.
import { beforeAll, describe, expect, it } from 'vitest';

import { coreModule, loadCore } from '../core';
import type { CodeTables } from '../core/types';
import { emptyLibraryFilter, filterLibrary, libraryFooter, remarkCutNote } from './library';

let tables: CodeTables;
beforeAll(async () => {
  await loadCore();
  tables = JSON.parse((coreModule() as unknown as { codeTables(): string }).codeTables()) as CodeTables;
});

const run = (over: Partial<typeof emptyLibraryFilter>) => {
  const filter = { ...emptyLibraryFilter, ...over };
  const result = filterLibrary(tables, filter);
  return { result, note: remarkCutNote(tables, filter, result) };
};

describe('code library', () => {
  it('shows everything on opening, the remark list cut to 200 with its note', () => {
    const { result, note } = run({});
    expect([result.carc.length, tables.carc.length, result.rarcMatching, tables.rarc.length]).toEqual([
      369, 369, 1112, 1112,
    ]);
    expect(result.rarcShown).toHaveLength(200);
    expect(note).toBe('Showing first 200 of 1,112 bundled RARCs — type a code or keyword above to search all 1,112.');
    expect(libraryFooter(tables)).toBe(
      '369 CARCs & 1,112 RARCs + CAQH CORE Business Scenarios bundled offline in the app. Plain-English paraphrases — confirm against the current X12 code lists for adjudication decisions.',
    );
  });

  it.each([
    ['ma130', ['16'], ['MA130']],
    ['45', ['45', '145', '245'], ['M45', 'MA45', 'N45']],
  ])('searching %s keeps %o and %o, every remark match shown', (search, carcCodes, rarcCodes) => {
    const { result, note } = run({ search });
    expect(result.carc.map((e) => e.code)).toEqual(expect.arrayContaining(carcCodes));
    expect(result.rarcShown.map((e) => e.code)).toEqual(expect.arrayContaining(rarcCodes));
    expect(result.rarcShown).toHaveLength(result.rarcMatching);
    expect(note).toBeNull();
  });

  it('a search of one blank matches every entry', () => {
    const { result } = run({ search: ' ' });
    expect([result.carc.length, result.rarcShown.length]).toEqual([369, 1112]);
  });

  it('filters reason codes by category and scenario, never the remark codes', () => {
    const appeal = run({ category: 'appeal' });
    expect(appeal.result.carc).toHaveLength(84);
    expect(appeal.result.rarcShown).toHaveLength(200);
    const s3 = run({ scenario: 'S3' });
    expect(s3.result.carc).toHaveLength(14);
    expect(s3.result.carc.every((e) => e.coreScenario === 'S3')).toBe(true);
    expect(run({ scenario: 'S3', category: 'appeal' }).result.carc.every((e) => e.category === 'appeal')).toBe(true);
  });
});
