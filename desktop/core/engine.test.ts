// The analysis in the page's WebAssembly core gives exactly what the native
// core gives for the same files: same figures, same order, same scores.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { analyzeRemits, generateDemoFiles, loadCore, mpfsPrice, nextStepAdvice, registerFile } from './index';
import type { RemitFile, SubmissionFile } from './types';

const root = fileURLToPath(new URL('../..', import.meta.url));
const cli = join(root, 'build/native/bin/quorvial-core');
const today = '2026-12-16';
let dir = '';

beforeAll(async () => {
  await loadCore();
  dir = mkdtempSync(join(tmpdir(), 'quorvial-demo-'));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe('analyzeRemits', () => {
  it.runIf(existsSync(cli))('matches the native analysis of the sample files', () => {
    execFileSync(cli, ['demo', '--today', today, dir]);
    const files = generateDemoFiles(today);
    // The same numbering the CLI's reading gives: files in name order.
    const sorted = [...files].sort((a, b) => (a.name < b.name ? -1 : 1));
    const remits: RemitFile[] = [];
    const subs: SubmissionFile[] = [];
    sorted.forEach((f, i) => {
      const id = (f.name.endsWith('.835') ? 'r' : 's') + String(i + 1);
      const record = { id, name: f.name, size: new TextEncoder().encode(f.text).length } as RemitFile;
      registerFile(record, f.text, f.name.endsWith('.835') ? '835' : '837');
      (f.name.endsWith('.835') ? remits : (subs as unknown as RemitFile[])).push(record);
    });
    const page = analyzeRemits(remits, subs, { today });
    const native = JSON.parse(
      execFileSync(cli, ['analyze', '--today', today, ...sorted.map((f) => join(dir, f.name))], {
        maxBuffer: 64 * 1024 * 1024,
      }).toString(),
    );
    expect(page).toEqual(native);
    expect(page.items.length).toBeGreaterThan(10);
    expect(page.summary.byClass.underpayment).toBeGreaterThan(0);
    expect(nextStepAdvice(page.items[0]!)).toMatch(/\.$/);

    // The lines and claim matches are read from the core when first used,
    // and only while that analysis is the core's last one.
    const older = analyzeRemits(remits, subs, { today, minSamples: 2 });
    const newer = analyzeRemits(remits, subs, { today });
    expect(() => older.lines).toThrow(/replaced by a newer one/);
    expect(newer.claimMatches).toEqual(native.claimMatches);
    expect(newer.lines).toEqual(native.lines);
    expect(page.lines).toEqual(native.lines);
  });

  it('prices the physician fee schedule as the native core does', () => {
    const settings = {
      enabled: true,
      qpp: false,
      localityLabel: 'x',
      workGpci: 1,
      peGpci: 1,
      mpGpci: 1,
      nonFacility: false,
    };
    expect(mpfsPrice('99213', settings)).toBe(6680);
    expect(mpfsPrice('99221', settings)).toBeNull();
  });
});
