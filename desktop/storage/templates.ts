// Saved column templates: merging an imported list into the saved one and
// the counted lines the template imports show.
import { saveOutputFile } from '../bridge';
import { csvTemplateFileName, writeCsvTemplateFile } from '../core';
import type { CsvTemplate } from '../core';
import { formatCount } from '../workbench/atoms/count';

/**
 * Every saved template keeps its place, and an imported one with the same
 * id takes that place; templates with new ids follow in the imported order.
 */
export function mergeTemplatesById(saved: CsvTemplate[], imported: CsvTemplate[]): CsvTemplate[] {
  const byId = new Map<string, CsvTemplate>();
  for (const template of imported) byId.set(template.id, template);
  const merged = saved.map((template) => byId.get(template.id) ?? template);
  const known = new Set(saved.map((template) => template.id));
  const added = new Set<string>();
  for (const template of imported) {
    if (known.has(template.id) || added.has(template.id)) continue;
    added.add(template.id);
    merged.push(byId.get(template.id) ?? template);
  }
  return merged;
}

export function plural(count: number, word: string): string {
  return `${formatCount(count)} ${word}${count === 1 ? '' : 's'}`;
}

export const NO_TEMPLATES = 'No valid PM CSV mapping templates found in that JSON file.';

/** Saves the templates as the template file, {"version": 1, "templates": […]} indented by two spaces. */
export function saveTemplateFile(templates: CsvTemplate[]): void {
  if (templates.length === 0) return;
  saveOutputFile(csvTemplateFileName(), writeCsvTemplateFile(templates), 'application/json');
}
