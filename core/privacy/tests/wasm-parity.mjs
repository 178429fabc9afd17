// The WebAssembly build must give the same sample files as the native CLI
// and the same masked raw export as the native golden file, and its
// workspace-model bindings must answer as the native ones do.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const { default: createCore } = await import(path.join(root, 'desktop/core/build/quorvial-core.mjs'));
const core = await createCore();
const day = '2026-12-16';
let failures = 0;
const check = (ok, what) => {
  if (!ok) {
    failures += 1;
    console.error('FAILED:', what);
  }
};

const files = JSON.parse(core.generateDemoFiles(day));
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvial-demo-'));
execFileSync(path.join(root, 'build/native/bin/quorvial-core'), ['demo', '--today', day, dir]);
for (const file of files) {
  check(fs.readFileSync(path.join(dir, file.name), 'utf8') === file.text, `demo file ${file.name}`);
}
fs.rmSync(dir, { recursive: true, force: true });

const subs = core.addSubmissionText(files[0].text, files[0].name, 's1');
const remits = files.slice(1).map((f, i) => core.addRemitText(f.text, f.name, `r${i + 1}`, 0));
const scope = JSON.parse(core.filterByWorkspace(remits, [subs], '', ''));
check(scope.remits.length === 3 && scope.subs[0].claimIds.length === 59, 'scope of the sample data');
const redactor = core.createRedactor(true);
core.redactorSeed(redactor, scope.scopeHandle);
const golden = fs.readFileSync(
  path.join(root, 'core/privacy/tests/fixtures/demo_raw_redacted_2026-12-16.txt'), 'utf8');
check(core.rawX12Export(redactor, scope.scopeHandle) === golden, 'masked raw export');
check(core.redactorPatientKeyDisplay(redactor, 'SAMPLEY|B') === 'Name-1', 'patient key display');
check(JSON.parse(core.redactorTokens(redactor, 'pcn', '["DMO24001", " dmo24002 ", ""]')).join() ===
  'PCN-1,PCN-2,', 'batch tokens');
const lines = JSON.parse(core.segmentLines(redactor, remits[0], 2, 3));
check(lines.length === 2 && lines[0].text === 'ST*835*0001~', 'segment lines');
const stale = redactor;
core.createRedactor(false);
let refused = false;
try { core.redactorToken(stale, 'pcn', 'x'); } catch (e) { refused = e instanceof Error; }
check(refused, 'a replaced redactor is refused');
let badKind = false;
try { core.redactorToken(stale + 1, 'ssn', 'x'); } catch (e) { badKind = /Unknown identifier kind/.test(e.message); }
check(badKind, 'unknown token kind');

check(core.daysBetween('2024-01-10', '2025-03-01') === 416, 'daysBetween');
check(core.addDays('2024-02-28', 1) === '2024-02-29', 'addDays');
check(core.patientKey('', '\u00e9mile') === '|\u00c9', 'patientKey');
const restored = JSON.parse(core.normalizePersistedState('{"workspaces":[5,{"id":"a","settings":{"ghostDays":"x"}}]}'));
check(restored.activeWorkspaceId === 'a' && restored.workspaces[0].settings.ghostDays === 30, 'normalize');
const a = JSON.parse(core.newWorkspace('default', 'Default Workspace', undefined));
check(a.tin === '' && a.exportLayouts.length === 3, 'newWorkspace');
check(core.workItemKey('{"type":"plb","payer":"P","pcn":"","procedure":"PLB WO","serviceDate":"2026-01-05"}') ===
  'plb|P||PLB WO|2026-01-05', 'workItemKey');
const fees = JSON.parse(core.appendFeeRates(
  '[{"id":"fs-0-99213","payerPattern":"*","procedure":"99213","allowedCents":9500}]',
  '[{"id":"fs-0-99213","payerPattern":"*","procedure":"99213","allowedCents":9500}]'));
check(fees[1].id === 'fs-0-99213-2', 'fee row ids stay unique');

if (failures > 0) process.exit(1);
console.log('WebAssembly engine-model and storage parity: passed');
