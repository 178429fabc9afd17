// The engine's bank tie-out commands over this thread's core: statements
// read into deposits, the payment cards and the tie-out of the current
// scope, and the deposit CSV and IIF exports of its payments. The deposits
// belong to the page (each workspace keeps its own) and come with each
// tie-out request; the payments stay in the engine.
import { bankPayments, buildDepositCsv, buildIif, matchScopeDeposits, parseBankStatement } from '../core/bank';
import { coreModule } from '../core/load';
import type { BankDeposit } from '../core/types';
import type { CommandArgs, CommandResult, ExportRequest, ExportResult } from './protocol';

/** The scope the last analysis made and the Redactor seeded with it; null before any. */
export interface BankScope {
  scope: number;
  redactor: number;
}

export type CurrentScope = () => BankScope | null;

const noPayments = { payments: [], fileNotes: [] };

// Before the first analysis the tie-out and the exports run over a scope
// with no file in it, made once: no payment, every deposit unmatched, the
// exports only their headers.
let emptyScope: number | undefined;
function scopeHandle(current: CurrentScope): number {
  const now = current();
  if (now) return now.scope;
  if (emptyScope === undefined) {
    const made = JSON.parse(coreModule().filterByWorkspace([], [], '', '')) as { scopeHandle: number };
    emptyScope = made.scopeHandle;
  }
  return emptyScope;
}

export function bankHandlers(current: CurrentScope) {
  return {
    loadStatement({ files }: CommandArgs<'loadStatement'>): CommandResult<'loadStatement'> {
      const deposits: BankDeposit[] = [];
      for (const file of files) deposits.push(...parseBankStatement(file.text, file.name));
      return { deposits };
    },
    bankPayments(): CommandResult<'bankPayments'> {
      const now = current();
      return now ? bankPayments(now.redactor, now.scope) : noPayments;
    },
    tieOut({ deposits }: CommandArgs<'tieOut'>): CommandResult<'tieOut'> {
      return matchScopeDeposits(scopeHandle(current), deposits);
    },
  };
}

type BankExport = Extract<ExportRequest, { kind: 'depositCsv' | 'iif' }>;

/** The two deposit exports of the scope's payments. */
export function bankExport(request: BankExport, current: CurrentScope): ExportResult {
  const scope = scopeHandle(current);
  if (request.kind === 'depositCsv')
    return {
      name: `quorvial_qbo_deposits_${request.today}.csv`,
      mediaType: 'text/csv;charset=utf-8',
      bytes: buildDepositCsv(scope),
    };
  return {
    name: `quorvial_quickbooks_${request.today}.iif`,
    mediaType: 'text/plain;charset=utf-8',
    bytes: buildIif(scope),
  };
}
