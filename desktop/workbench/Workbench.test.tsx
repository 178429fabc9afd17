// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import type { HostBridge, IncomingBatch } from '../bridge';
import { loadCore } from '../core/load';
import { EngineStoppedError, type AnalyzeArgs, type Engine } from '../engine';
import { dialogSlots, tabPanels } from './panels';
import {
  createWorkbenchEngine,
  remitFile,
  submissionFile,
  unreadable,
  type FakeWorkbenchEngine,
} from './testing/fakeIntake';
import { preloadViews } from './lazyView';
import { clearSlots } from './testing/slots';
import { Workbench } from './Workbench';

// The real layouts dialog, kept before the tests take the slots out.
const layoutsSlot = dialogSlots.layouts;

// The first render loads the page's core; a busy machine needs more than the default.
vi.setConfig({ testTimeout: 30_000 });

beforeAll(async () => {
  // The bar, the tabs and the views load as chunks; loaded here, the tests
  // see the workbench as a user does once the landing page has idled.
  await Promise.all([loadCore(), preloadViews()]);
});
afterEach(() => {
  cleanup();
  clearSlots();
  vi.useRealTimers();
});

const webBridge: HostBridge = { kind: 'web' };

function setup(engine: Engine = createWorkbenchEngine(), props: Partial<Parameters<typeof Workbench>[0]> = {}) {
  const view = render(<Workbench initialDemo={false} engine={engine} bridge={webBridge} {...props} />);
  const picker = view.container.querySelector('[data-slot="file-picker"]') as HTMLInputElement;
  const pick = (files: File[]) => fireEvent.change(picker, { target: { files } });
  return { ...view, pick, engine: engine as FakeWorkbenchEngine };
}

const summary = () => document.querySelector('[data-slot="summary"]')?.textContent ?? null;
const landing = () => document.querySelector('[data-slot="landing"]');
const tabNames = () => screen.queryAllByRole('tab').map((tab) => tab.textContent);

async function settled() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

/** An engine whose analyses, once `held.holding` is set, wait until `held.release` is called. */
function holdingEngine() {
  const inner = createWorkbenchEngine();
  const held: { holding: boolean; release: (() => void) | null } = { holding: false, release: null };
  const engine: Engine = {
    mode: 'worker',
    terminate: () => undefined,
    call: ((name: string, args: never) => {
      const answer = () => inner.call(name as 'analyze', args);
      if (name !== 'analyze' || !held.holding) return answer();
      return new Promise((resolve) => (held.release = () => resolve(answer())));
    }) as Engine['call'],
  };
  return { inner, engine, held };
}

describe('intake', () => {
  it.each([
    {
      files: () => [remitFile('a.835'), remitFile('b.835', [{ claims: 2 }]), submissionFile('c.837', 3)],
      summary: '2 ERA files · 2 payments · 3 claims · 3 submitted · 12 ms',
      errors: [],
    },
    {
      files: () => [new File(['hello'], 'bad.txt'), remitFile('good.835')],
      summary: '1 ERA file · 1 payments · 1 claims · 12 ms',
      errors: [`bad.txt: ${unreadable}`],
    },
    { files: () => [new File(['x'], 'ack.999')], summary: null, errors: [] },
    {
      files: () => [new File(['x'], 'bad.txt'), new File(['y'], 'worse.pdf')],
      summary: null,
      errors: [`bad.txt: ${unreadable}`, `worse.pdf: ${unreadable}`],
    },
  ])('$summary', async ({ files, summary: expected, errors }) => {
    const { pick } = setup();
    pick(files());
    await settled();
    expect(summary()).toBe(expected);
    if (expected === null) {
      // Acknowledgements or unreadable files alone keep the landing page.
      expect(landing()).not.toBeNull();
      expect(tabNames()).toEqual([]);
    } else {
      expect(landing()).toBeNull();
      expect(tabNames()).toEqual([
        'Dashboard',
        'Recovery queue (3)',
        'Claims',
        'Payments & bank',
        'Fee schedules & baselines',
        'Trends',
        'Code library',
        'Settings & vault',
      ]);
    }
    {
      expect(
        screen.queryAllByText((_, el) => el?.getAttribute('data-slot') === 'parse-error').map((e) => e.textContent),
      ).toEqual(errors);
    }
  });

  it('routes each of two overlapping intakes its own entries and stays busy until the last ends', async () => {
    // An engine whose intakes answer when the test says, in any order.
    const inner = createWorkbenchEngine();
    const waiting: { files: string[]; release: () => void }[] = [];
    const engine: Engine = {
      mode: 'worker',
      terminate: () => undefined,
      call: ((name: string, args: never) => {
        if (name !== 'ingest') return inner.call(name as 'analyze', args);
        const files = (args as { files: { name: string }[] }).files.map((f) => f.name);
        return new Promise((resolve) => waiting.push({ files, release: () => resolve(inner.call('ingest', args)) }));
      }) as Engine['call'],
    };
    const { pick, container } = setup(engine);
    pick([remitFile('first.835')]);
    pick([remitFile('second.835'), remitFile('third.835')]);
    await settled();
    expect(waiting.map((w) => w.files)).toEqual([['first.835'], ['second.835', 'third.835']]);
    const root = container.querySelector('[data-slot="workbench"]') as HTMLElement;
    const bar = () => screen.queryByRole('progressbar');
    const line = () => document.querySelector('[data-slot="intake-progress-line"]')?.textContent;
    expect(line()).toBe('Reading 0 of 3 files…');
    // Over the landing page, which stays until the drop is analysed.
    expect(landing()).not.toBeNull();

    // The second answers first: its files are in, and the analysis waits for the first.
    await act(async () => waiting[1]?.release());
    await settled();
    expect(root.dataset.parsing).toBe('true');
    expect(line()).toBe('Reading 2 of 3 files…');
    expect(bar()?.getAttribute('aria-valuenow')).toBe('2');
    expect(bar()?.getAttribute('aria-valuemax')).toBe('3');
    expect(summary()).toBeNull();
    expect(inner.count('analyze')).toBe(0);

    await act(async () => waiting[0]?.release());
    await settled();
    expect(summary()).toBe('3 ERA files · 3 payments · 3 claims · 12 ms');
    expect(root.dataset.parsing).toBe('false');
    expect(inner.count('analyze')).toBe(1);
    expect(bar()).toBeNull();
  });

  it("never shows the cleared files' analysis while the next files are analysed", async () => {
    const { engine, held } = holdingEngine();
    const { pick } = setup(engine);
    pick([remitFile('a.835'), remitFile('b.835')]);
    await settled();
    expect(summary()).toMatch(/^2 ERA files/);
    fireEvent.click(screen.getByRole('button', { name: 'Clear all' }));
    await settled();
    held.holding = true;
    pick([submissionFile('c.837', 4)]);
    await settled();
    // Analysing the 837: the landing page under the progress, no figures of a.835 and b.835.
    expect(summary()).toBeNull();
    expect(landing()).not.toBeNull();
    expect(document.querySelector('[data-slot="intake-progress-line"]')?.textContent).toBe('Analysing…');
    await act(async () => held.release?.());
    await settled();
    expect(summary()).toBe('0 ERA files · 0 payments · 0 claims · 4 submitted · 12 ms');
    expect(document.querySelector('[data-slot="intake-progress"]')).toBeNull();
  });

  it("never shows the replaced files' counts while the sample data is analysed", async () => {
    const { inner, engine, held } = holdingEngine();
    let askDemo: (() => void) | null = null;
    const bridge: HostBridge = {
      kind: 'web',
      onLoadDemo: (listener) => {
        askDemo = listener;
        return () => undefined;
      },
    };
    const { pick } = setup(engine, { bridge });
    pick([remitFile('a.835'), remitFile('b.835'), remitFile('c.835')]);
    await settled();
    expect(summary()).toMatch(/^3 ERA files · 3 payments/);
    expect(tabNames()).toContain('Recovery queue (3)');
    held.holding = true;
    await act(async () => askDemo?.());
    await settled();
    // The sample files are in and being analysed: nothing of a.835 to c.835 is left on screen.
    expect(inner.calls.some((c) => c.command === 'loadDemo')).toBe(true);
    expect(summary()).toBeNull();
    expect(tabNames()).toEqual([]);
    expect(screen.getByText('Analysing…')).toBeTruthy();
    await act(async () => held.release?.());
    await settled();
    expect(summary()).toMatch(/^2 ERA files · 2 payments/);
    expect(tabNames()).toHaveLength(8);
  });

  it('reads the files again on the page when the worker is lost, and ends the intake', async () => {
    const broken = createWorkbenchEngine({
      ingest: () => {
        throw new EngineStoppedError('The engine stopped: out of memory');
      },
    });
    const worker = Object.assign(broken, { mode: 'worker' as const });
    const page = createWorkbenchEngine();
    const { pick, container } = setup(worker, { createPageEngine: () => page });
    pick([remitFile('a.835'), new File(['x'], 'junk.bin')]);
    await settled();
    expect(page.count('ingest')).toBe(1);
    expect(summary()).toMatch(/^1 ERA file · 1 payments · 1 claims · \d+ ms$/);
    expect(document.querySelector('[data-slot="parse-errors"]')?.textContent).toBe(`junk.bin: ${unreadable}`);
    expect(page.count('analyze')).toBeGreaterThan(0);
    expect((container.querySelector('[data-slot="workbench"]') as HTMLElement).dataset.parsing).toBe('false');
  });

  it('hands the rest of a drop to the page when the worker is lost between its intakes', async () => {
    let asked = 0;
    const inner = createWorkbenchEngine();
    const worker: Engine = {
      mode: 'worker',
      terminate: () => undefined,
      call: ((name: string, args: never) => {
        if (name === 'ingest' && ++asked > 1)
          return Promise.reject(new EngineStoppedError('The engine stopped: out of memory'));
        return inner.call(name as 'analyze', args);
      }) as Engine['call'],
    };
    const page = createWorkbenchEngine();
    const { pick, container } = setup(worker, { createPageEngine: () => page });
    pick(Array.from({ length: 250 }, (_, i) => remitFile(`f${i}.835`)));
    await vi.waitFor(() => expect(page.count('ingest')).toBe(3));
    await settled();
    // The first intake's 16 files were read by the lost worker: they are named to be added again.
    const lines = [...container.querySelectorAll('[data-slot="parse-errors"] [data-slot="parse-error"]')];
    expect(lines).toHaveLength(16);
    expect(lines[0]?.textContent).toBe('f0.835: The background reader stopped; add this file again.');
    expect(page.count('ingest')).toBe(3);
    expect(summary()).toMatch(/^234 ERA files · 234 payments/);
    expect((container.querySelector('[data-slot="workbench"]') as HTMLElement).dataset.parsing).toBe('false');
  });

  it('gives each file an error line when the engine refuses the intake, and keeps the engine', async () => {
    const broken = createWorkbenchEngine({
      ingest: () => {
        throw new Error('no memory');
      },
    });
    const page = createWorkbenchEngine();
    const { pick, container } = setup(Object.assign(broken, { mode: 'worker' as const }), {
      createPageEngine: () => page,
    });
    pick([remitFile('a.835')]);
    await settled();
    // Nothing loaded: the landing page stays, with the reason above it.
    expect(landing()).not.toBeNull();
    expect(container.querySelector('[data-slot="parse-errors"]')?.textContent).toBe('a.835: Parse failed: no memory');
    expect((container.querySelector('[data-slot="workbench"]') as HTMLElement).dataset.parsing).toBe('false');
    expect(page.calls).toEqual([]);
  });

  it('reads a drop of any size as intakes of at most 200 in order, and analyses only the first 500 remittance files', async () => {
    const { pick, engine } = setup();
    const names = Array.from({ length: 503 }, (_, i) => `f${i}.${i === 1 ? '837' : '835'}`);
    pick(names.map((name) => (name.endsWith('.837') ? submissionFile(name) : remitFile(name))));
    // The page reads each intake's bytes before it hands them over.
    await vi.waitFor(() => expect(engine.calls.filter((c) => c.command === 'ingest')).toHaveLength(5));
    await settled();
    const intakes = engine.calls
      .filter((c) => c.command === 'ingest')
      .map((c) => (c.args as { files: { name: string }[] }).files.map((f) => f.name));
    expect(intakes.map((files) => files.length)).toEqual([16, 48, 136, 200, 103]);
    expect(intakes.flat()).toEqual(names);
    const last = engine.calls.filter((c) => c.command === 'analyze').at(-1)?.args as AnalyzeArgs;
    expect(last.remits).toHaveLength(500);
    expect(summary()).toMatch(/^500 ERA files · 500 payments · 500 claims · 1 submitted/);
    // Said once, for the whole drop; a later drop says it again for its own files.
    const notes = () => [...document.querySelectorAll('[data-slot="parse-notes"] [data-slot="parse-error"]')];
    expect(notes().map((n) => n.textContent)).toEqual([
      '2 ERA files not analysed: Only the first 500 ERA files are analysed.',
    ]);
    pick([remitFile('late.835'), submissionFile('late.837')]);
    await settled();
    expect(notes().map((n) => n.textContent)).toEqual([
      '2 ERA files not analysed: Only the first 500 ERA files are analysed.',
      '1 ERA file not analysed: Only the first 500 ERA files are analysed.',
    ]);
  });

  it('queues CSV files oldest first and keeps each waiting until its mapping is confirmed', async () => {
    const confirmed: string[] = [];
    dialogSlots.csvMapping = (d) => (
      <button type="button" onClick={() => d.confirmCsv({ pcn: 0 })}>
        map {d.pendingCsv?.name}
      </button>
    );
    const { pick, engine } = setup();
    pick([remitFile('a.835'), new File(['PCN,Charge\n1,2'], 'one.csv'), new File(['PCN\n3'], 'two.csv')]);
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'map one.csv' }));
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'map two.csv' }));
    await settled();
    for (const call of engine.calls)
      if (call.command === 'confirmCsv') confirmed.push((call.args as { name: string }).name);
    expect(confirmed).toEqual(['one.csv', 'two.csv']);
    expect(screen.queryByRole('button', { name: /^map/ })).toBeNull();
    expect(summary()).toBe('1 ERA file · 1 payments · 1 claims · 2 submitted · 12 ms');
  });

  it('says so while a CSV file waits and no mapping dialog is there', async () => {
    const { pick } = setup();
    pick([remitFile('a.835'), new File(['A\n1'], 'one.csv'), new File(['A\n1'], 'two.csv')]);
    await settled();
    expect(document.querySelector('[data-slot="pending-csv"]')?.textContent).toBe(
      'one.csv is waiting for its column mapping (1 more CSV files after it).',
    );
  });

  it('replaces the demo files with the files the user drops', async () => {
    const { pick, engine } = setup();
    fireEvent.click(screen.getAllByRole('button', { name: /Try the demo/ })[0] as HTMLElement);
    await settled();
    expect(summary()).toMatch(/^2 ERA files/);
    expect(screen.getByText('Demo data (synthetic)')).toBeTruthy();
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Payments & bank');
    pick([remitFile('mine.835')]);
    await settled();
    expect(summary()).toBe('1 ERA file · 1 payments · 1 claims · 12 ms');
    expect(screen.queryByText('Demo data (synthetic)')).toBeNull();
    expect(engine.calls.find((c) => c.command === 'forget')?.args).toEqual({ handles: [1, 2] });
  });
});

describe('workspaces and the scope', () => {
  const payees = [
    { tin: '123456789', name: 'Acme Clinic', claims: 2 },
    { tin: '', claims: 1 },
  ];

  it('isolates a payee TIN into its own workspace, and shows the no-match card for a TIN without files', async () => {
    const { pick, engine } = setup();
    pick([remitFile('a.835', payees)]);
    await settled();
    fireEvent.click(screen.getByRole('button', { name: '+ Isolate TIN 123456789' }));
    await settled();
    expect((engine.calls.filter((c) => c.command === 'analyze').at(-1)?.args as AnalyzeArgs).tin).toBe('123456789');
    expect(screen.queryByRole('button', { name: /Isolate TIN/ })).toBeNull();
    const select = screen.getByRole('combobox', { name: 'Client workspace' }) as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(['Default Workspace', 'Acme Clinic (TIN 123456789)']);
    expect(document.querySelector('[data-slot="scope-text"]')?.textContent).toBe(
      'Isolated to Acme Clinic (TIN 123456789): All tables, 837 matching, bank tie-out, Excel, CSV, PDF & QuickBooks exports include only this client. 1 other-TIN payment(s) hidden.',
    );
    expect(summary()).toBe('1 ERA file · 1 payments · 2 claims · 12 ms');

    // Masking shows the TINs as tokens.
    fireEvent.click(screen.getByRole('checkbox', { name: 'Mask patient PHI' }));
    await settled();
    expect([...select.options].map((o) => o.textContent)).toEqual(['Default Workspace', 'Acme Clinic (TIN PAYEE-1)']);
    expect(screen.getByRole('button', { name: 'Raw X12 (redacted)' })).toBeTruthy();
  });

  it('shows the no-match card while the active workspace has no files, with the exports off', async () => {
    tabPanels.dashboard = (wb) => (
      <button type="button" onClick={() => wb.addWorkspace('Acme', '123456789')}>
        add Acme
      </button>
    );
    const { pick } = setup();
    pick([remitFile('a.835', [{ tin: '555' }])]);
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'add Acme' }));
    await settled();
    expect(tabNames()).toEqual([]);
    expect(document.querySelector('[data-slot="no-match"]')?.textContent).toContain(
      'No loaded files match Acme (TIN 123456789)',
    );
    expect((screen.getByRole('button', { name: 'Raw X12' }) as HTMLButtonElement).disabled).toBe(true);
    expect(summary()).toBe('0 ERA files · 0 payments · 0 claims · 12 ms');
    fireEvent.click(screen.getByRole('button', { name: 'Switch to Default Workspace' }));
    await settled();
    expect(tabNames()).toHaveLength(8);
    expect((screen.getByRole('button', { name: 'Raw X12' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('no needless reruns', () => {
  it('a decision, a tab switch or the mask switch never analyses again; masking only rebuilds the Redactor', async () => {
    tabPanels.queue = (wb) => (
      <button
        type="button"
        onClick={() => wb.setActiveItems((items) => ({ ...items, k: { status: 'written_off', updatedAt: 'now' } }))}
      >
        write off
      </button>
    );
    const { pick, engine } = setup();
    pick([remitFile('a.835')]);
    await settled();
    const analyses = engine.count('analyze');
    const maskings = engine.count('setMasking');
    expect(analyses).toBe(1);

    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Recovery queue (3)' }));
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'write off' }));
    await settled();
    expect(screen.getByRole('tab', { name: 'Recovery queue (2)' })).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Mask patient PHI' }));
    await settled();

    expect(engine.count('analyze')).toBe(analyses);
    expect(engine.count('setMasking')).toBe(maskings + 1);
  });

  it('never lets an older analysis answer replace a newer one', async () => {
    const inner = createWorkbenchEngine();
    const held: { args: AnalyzeArgs; release: () => void }[] = [];
    const engine: Engine = {
      mode: 'worker',
      terminate: () => undefined,
      call: ((name: string, args: never) => {
        if (name !== 'analyze') return inner.call(name as 'ingest', args);
        return new Promise((resolve) => held.push({ args, release: () => resolve(inner.call('analyze', args)) }));
      }) as Engine['call'],
    };
    tabPanels.dashboard = (wb) => (
      <button type="button" onClick={() => wb.addWorkspace('Acme', '111')}>
        add Acme
      </button>
    );
    const { pick } = setup(engine);
    pick([
      remitFile('a.835', [
        { tin: '111', claims: 4 },
        { tin: '222', claims: 1 },
      ]),
    ]);
    await settled();
    await act(async () => held[0]?.release());
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'add Acme' }));
    await settled();
    // Back to the default workspace while Acme's analysis is still on its way.
    fireEvent.change(screen.getByRole('combobox', { name: 'Client workspace' }), { target: { value: 'default' } });
    await settled();
    expect(held.map((h) => h.args.tin)).toEqual(['', '111', '']);
    expect(document.querySelector('[data-slot="busy"]')?.textContent).toBe('Analysing…');
    await act(async () => held[2]?.release());
    await settled();
    await act(async () => held[1]?.release());
    await settled();
    expect(summary()).toBe('1 ERA file · 2 payments · 5 claims · 12 ms');
    expect(document.querySelector('[data-slot="busy"]')).toBeNull();
  });

  it('a settings change analyses again', async () => {
    tabPanels.settings = (wb) => (
      <button type="button" onClick={() => wb.setActiveSettings({ ...wb.activeWorkspace.settings, ghostDays: 60 })}>
        change
      </button>
    );
    const { pick, engine } = setup();
    pick([remitFile('a.835')]);
    await settled();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Settings & vault' }));
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'change' }));
    await settled();
    expect(engine.count('analyze')).toBe(2);
    expect((engine.calls.filter((c) => c.command === 'analyze').at(-1)?.args as AnalyzeArgs).options.ghostDays).toBe(
      60,
    );
  });
});

describe('the host', () => {
  it('takes the host batches in and shows the notice for 8 seconds', async () => {
    let deliver: (batch: IncomingBatch) => void = () => undefined;
    const bridge: HostBridge = {
      kind: 'desktop',
      onIncomingFiles: (callback) => {
        deliver = callback;
        return () => undefined;
      },
    };
    setup(undefined, { bridge });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const names = ['a.835', 'b.835', 'c.835', 'd.835', 'e.835'];
    act(() => deliver({ source: 'watch', files: names.map((n) => remitFile(n)) }));
    expect(document.querySelector('[data-slot="incoming-notice"]')?.textContent).toBe(
      '5 new files imported from your watch folder: a.835, b.835, c.835…',
    );
    act(() => vi.advanceTimersByTime(5000));
    act(() => deliver({ source: 'open', files: [remitFile('x.835')] }));
    expect(document.querySelector('[data-slot="incoming-notice"]')?.textContent).toBe('Opened x.835');
    // The newer notice restarted the timer.
    act(() => vi.advanceTimersByTime(5000));
    expect(document.querySelector('[data-slot="incoming-notice"]')).not.toBeNull();
    act(() => vi.advanceTimersByTime(3000));
    expect(document.querySelector('[data-slot="incoming-notice"]')).toBeNull();
    vi.useRealTimers();
    await settled();
    expect(summary()).toMatch(/^6 ERA files/);
  });

  it('saves the raw X12 under its dated name, redacted or original', async () => {
    const saved: string[] = [];
    const bridge: HostBridge = {
      kind: 'desktop',
      saveFile: async (name) => {
        saved.push(name);
      },
    };
    const { installBridge } = await import('../bridge');
    installBridge({ saveFile: bridge.saveFile });
    const { pick } = setup(undefined, { bridge, now: () => Date.UTC(2026, 2, 1, 12) });
    pick([remitFile('a.835')]);
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Raw X12' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Mask patient PHI' }));
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Raw X12 (redacted)' }));
    await settled();
    expect(saved).toEqual(['quorvial_raw_original_2026-03-01.txt', 'quorvial_raw_redacted_2026-03-01.txt']);
    installBridge({ saveFile: undefined });
  });

  it("shows why a toolbar export failed, the engine's or the host's, until the next export", async () => {
    let engineFails = true;
    let hostRefuses = false;
    const { installBridge } = await import('../bridge');
    installBridge({
      saveFile: async () => {
        if (hostRefuses) throw new Error('The export is empty.');
      },
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const engine = createWorkbenchEngine({
      exportFile: () => {
        if (engineFails) throw new Error('out of memory');
        return { name: 'x.txt', mediaType: 'text/plain', bytes: new Uint8Array([1]) };
      },
    });
    const { pick } = setup(engine);
    pick([remitFile('a.835')]);
    await settled();
    const failure = () => document.querySelector('[data-slot="export-failure"]')?.textContent ?? null;
    const raw = screen.getByRole('button', { name: 'Raw X12' });
    fireEvent.click(raw);
    await settled();
    expect(failure()).toBe('The file could not be written: out of memory');
    expect(summary()).toMatch(/^1 ERA file/);

    engineFails = false;
    hostRefuses = true;
    fireEvent.click(raw);
    await settled();
    expect(failure()).toBe('The file could not be saved: The export is empty.');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(failure()).toBeNull();

    fireEvent.click(raw);
    await settled();
    hostRefuses = false;
    fireEvent.click(raw);
    await settled();
    expect(failure()).toBeNull();
    installBridge({ saveFile: undefined });
    log.mockRestore();
  });

  it('offers the layouts dialog, whose edits stay in the active workspace', async () => {
    dialogSlots.layouts = layoutsSlot;
    const { pick } = setup();
    pick([remitFile('a.835')]);
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Custom CSV Layouts' }));
    const name = () => screen.getByLabelText<HTMLInputElement>('Template name');
    expect(name().value).toBe('Quorvial Full Service Lines');
    fireEvent.change(name(), { target: { value: 'Posting' } });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Custom CSV Layouts' }));
    expect(name().value).toBe('Posting');
  });
});
