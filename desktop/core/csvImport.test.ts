// The CSV import wrappers over the real WebAssembly core.
import { beforeAll, describe, expect, it } from 'vitest';

import {
  autoMapColumns,
  buildCsvClaims,
  csvClaimFields,
  csvTemplateFileName,
  importCsvTemplates,
  loadCore,
  makeCsvTemplate,
  makePendingCsvImport,
  pickCsvTemplate,
  pmSystems,
  writeCsvTemplateFile,
} from './index';

beforeAll(async () => {
  await loadCore();
});

describe('claims CSV import', () => {
  it('maps, saves, picks and re-imports templates', () => {
    const header = ['Encounter ID', 'Claim ID', 'DOS', 'Procedure Code', 'Total Charge'];
    expect(autoMapColumns(header, 'Tebra / Kareo')).toEqual({ pcn: 0, dos: 2, cpt: 3, charge: 4 });
    expect(autoMapColumns(header)).toEqual({ pcn: 1, dos: 2, cpt: 3, charge: 4 });
    expect(csvClaimFields().filter((f) => f.required).map((f) => f.key)).toEqual(['dos', 'cpt', 'charge']);
    expect(pmSystems()[0]).toBe('Auto-detect');

    const tpl = makeCsvTemplate(' Tebra ', 'Tebra / Kareo', header, autoMapColumns(header, 'Tebra / Kareo'), undefined, 0);
    expect(tpl.id).toMatch(/^csvtpl-0-[0-9a-z]{4}$/);
    expect(tpl).toMatchObject({ name: 'Tebra', createdAt: '1970-01-01T00:00:00.000Z' });
    expect(pickCsvTemplate(['Encounter ID', 'Procedure Code', 'Total Charge'], [tpl])).toBeNull();
    expect(pickCsvTemplate(['dos', 'PROCEDURE_CODE', 'total charge'], [tpl])).toEqual(tpl);
    expect(pickCsvTemplate(header, [tpl])).toEqual(tpl);

    const text = writeCsvTemplateFile([tpl]);
    expect(text).toBe(JSON.stringify({ version: 1, templates: [tpl] }, null, 2));
    expect(importCsvTemplates(text)).toEqual([tpl]);
    expect(csvTemplateFileName(Date.UTC(2024, 0, 31, 23))).toBe('quorvial_csv_templates_2024-01-31.json');

    const rows = [header, ['E1', 'C1', '3/5/24', 'j1100', '12.50']];
    expect(makePendingCsvImport('a.csv', rows, [tpl])).toEqual({
      name: 'a.csv',
      rows,
      mapping: { pcn: 0, dos: 2, cpt: 3, charge: 4 },
      matchedTemplateId: tpl.id,
    });
    expect(makePendingCsvImport('e.csv', [], [tpl]).matchedTemplateId).toBeNull();
  });

  it('numbers CSV files without an id of their own', () => {
    const rows = [['DOS', 'CPT', 'Charge'], ['2024-03-05', 'j1100', 'abc'], ['2024-03-05', 'j1100', '5']];
    const first = buildCsvClaims(rows, { dos: 0, cpt: 1, charge: 2 }, 'a.csv');
    const second = buildCsvClaims(rows, { dos: 0, cpt: 1, charge: 2 }, 'b.csv');
    expect(second.id).not.toBe(first.id);
    expect(first.id).toMatch(/^csv\d+$/);
    expect(buildCsvClaims(rows, { dos: 0, cpt: 1, charge: 2 }, 'c.csv', { fileId: 'csv99' }).id).toBe('csv99');
    expect(first.issues.map((i) => i.message)).toEqual(['Row 2: charge "abc" is not a number; row skipped.']);
    expect(first.claims[0]?.lines[0]).toMatchObject({ procedure: 'J1100', charge: 500, units: '1' });
  });
});
