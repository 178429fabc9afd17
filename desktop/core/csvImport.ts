// Wrappers of the claims CSV import. Lists and records cross as JSON.
import { coreModule } from './load';
import type {
  ColumnMapping,
  CsvClaimField,
  CsvRow,
  CsvTemplate,
  PendingCsvImport,
  SubmissionFile,
} from './types';

declare module './module' {
  interface CoreModule {
    csvImportTables(): string;
    normalizeHeader(text: string): string;
    autoMapColumns(headerJson: string, system: string): string;
    makeCsvTemplate(
      name: string,
      system: string,
      headerJson: string,
      mappingJson: string,
      nowMs: number,
      random4: string,
      id: string | undefined,
    ): string;
    applyCsvTemplate(headerJson: string, templateJson: string): string;
    pickCsvTemplate(headerJson: string, templatesJson: string): number | null;
    importCsvTemplates(text: string, nowMs: number): string;
    writeCsvTemplateFile(templatesJson: string): string;
    csvTemplateFileName(nowMs: number): string;
    normalizeDate(text: string): string;
    buildCsvClaims(rowsJson: string, mappingJson: string, fileName: string, fileId: string): string;
    makePendingCsvImport(name: string, rowsJson: string, templatesJson: string): string;
  }
}

let tables: { csvClaimFields: CsvClaimField[]; pmSystems: string[] } | undefined;
function csvTables() {
  tables ??= JSON.parse(coreModule().csvImportTables()) as { csvClaimFields: CsvClaimField[]; pmSystems: string[] };
  return tables;
}

/** The importable fields, in mapping order. */
export function csvClaimFields(): CsvClaimField[] {
  return csvTables().csvClaimFields;
}

/** The practice-management choices, "Auto-detect" first. */
export function pmSystems(): string[] {
  return csvTables().pmSystems;
}

export function normalizeHeader(text: string): string {
  return coreModule().normalizeHeader(text);
}

export function autoMapColumns(header: CsvRow, system = 'Auto-detect'): ColumnMapping {
  return JSON.parse(coreModule().autoMapColumns(JSON.stringify(header), system)) as ColumnMapping;
}

function randomBase36(length: number): string {
  const digits = '0123456789abcdefghijklmnopqrstuvwxyz';
  const values = crypto.getRandomValues(new Uint8Array(length));
  return Array.from(values, (v) => digits[v % 36]).join('');
}

export function makeCsvTemplate(
  name: string,
  system: string,
  header: CsvRow,
  mapping: ColumnMapping,
  id?: string,
  nowMs: number = Date.now(),
): CsvTemplate {
  const json = coreModule().makeCsvTemplate(
    name,
    system,
    JSON.stringify(header),
    JSON.stringify(mapping),
    nowMs,
    randomBase36(4),
    id,
  );
  return JSON.parse(json) as CsvTemplate;
}

export function applyCsvTemplate(header: CsvRow, template: CsvTemplate): ColumnMapping {
  return JSON.parse(coreModule().applyCsvTemplate(JSON.stringify(header), JSON.stringify(template))) as ColumnMapping;
}

export function pickCsvTemplate(header: CsvRow, templates: CsvTemplate[]): CsvTemplate | null {
  const index = coreModule().pickCsvTemplate(JSON.stringify(header), JSON.stringify(templates));
  return index === null ? null : (templates[index] ?? null);
}

export function importCsvTemplates(text: string, nowMs: number = Date.now()): CsvTemplate[] {
  return JSON.parse(coreModule().importCsvTemplates(text, nowMs)) as CsvTemplate[];
}

/** The text of the template file, indented by two spaces. */
export function writeCsvTemplateFile(templates: CsvTemplate[]): string {
  return coreModule().writeCsvTemplateFile(JSON.stringify(templates));
}

export function csvTemplateFileName(nowMs: number = Date.now()): string {
  return coreModule().csvTemplateFileName(nowMs);
}

export function normalizeDate(text: string): string {
  return coreModule().normalizeDate(text);
}

// CSV files converted without a file id of their own are numbered on the
// page side, so a core that had to be loaded again does not repeat ids.
let csvCounter = 0;

export function buildCsvClaims(
  rows: CsvRow[],
  mapping: ColumnMapping,
  fileName: string,
  options?: { fileId?: string },
): SubmissionFile {
  const fileId = options?.fileId ?? `csv${++csvCounter}`;
  const json = coreModule().buildCsvClaims(JSON.stringify(rows), JSON.stringify(mapping), fileName, fileId);
  return JSON.parse(json) as SubmissionFile;
}

/** A "csv" entry waiting for its mapping: a fitting saved template, or the automatic guess. */
export function makePendingCsvImport(name: string, rows: CsvRow[], templates: CsvTemplate[]): PendingCsvImport {
  const json = coreModule().makePendingCsvImport(name, JSON.stringify(rows), JSON.stringify(templates));
  return JSON.parse(json) as PendingCsvImport;
}
