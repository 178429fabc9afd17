// For tests over the real core: the three sample remittances registered,
// scoped (no TIN: everything in) and a Redactor seeded with the scope, as the
// engine's analysis leaves them.
import { coreModule, generateDemoFiles } from '../../core';
import type { CoreModule } from '../../core';
import type { BankScope } from '../bank';

export type StorageCore = CoreModule & {
  createRedactor(enabled: boolean): number;
  redactorSeed(redactor: number, scope: number): void;
  redactorTokens(redactor: number, kind: string, valuesJson: string): string;
};

export function scopeDemo(masking: boolean, today = '2026-12-16'): BankScope {
  const core = coreModule() as StorageCore;
  const remits = generateDemoFiles(today)
    .filter((f) => f.name.endsWith('.835'))
    .map((f, i) => core.addRemitText(f.text, f.name, `r${i + 1}`, f.text.length));
  const scope = (JSON.parse(core.filterByWorkspace(remits, [], '', '')) as { scopeHandle: number }).scopeHandle;
  const redactor = core.createRedactor(masking);
  core.redactorSeed(redactor, scope);
  return { scope, redactor };
}
