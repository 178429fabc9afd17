// The code tables, read from the page's core once and kept: they never
// change while the program runs, and every view looks codes up in them.
import { coreModule } from '../core';
import type { CodeTables } from '../core/types';
import { codeLookup, type CodeLookup } from './lookup';

declare module '../core/module' {
  interface CoreModule {
    codeTables(): string;
  }
}

let tables: CodeTables | undefined;

export function codeTables(): CodeTables {
  tables ??= JSON.parse(coreModule().codeTables()) as CodeTables;
  return tables;
}

/** Keeps tables read elsewhere (the engine worker's), so the page's thread never builds them. */
export function keepCodeTables(given: CodeTables): void {
  tables ??= given;
}

export function codes(): CodeLookup {
  return codeLookup(codeTables());
}
