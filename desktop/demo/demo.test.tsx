// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { installBridge, type HostBridge } from '../bridge';
import { loadCore } from '../core/load';
import type { IngestEntry } from '../engine';
import { queuePageOf, queueRow } from '../views/testing/queueFixture';
import { dialogSlots, exportSlots } from '../workbench/panels';
import { createWorkbenchEngine, remitFile, type FakeWorkbenchEngine } from '../workbench/testing/fakeIntake';
import { clearSlots } from '../workbench/testing/slots';
import { preloadViews } from '../workbench/lazyView';
import { Workbench } from '../workbench/Workbench';
import { withoutDemoParam } from './demoSteps';

vi.setConfig({ testTimeout: 30_000 });

beforeAll(async () => {
  // The bar, the tabs and the views load as chunks; loaded here, the tests
  // see the workbench as a user does once the landing page has idled.
  await Promise.all([loadCore(), preloadViews()]);
});
afterEach(() => {
  cleanup();
  clearSlots();
  installBridge({ saveFile: undefined });
  window.history.replaceState(null, '', '/');
});

const webBridge: HostBridge = { kind: 'web' };

function setup(props: Partial<Parameters<typeof Workbench>[0]> = {}, engine = createWorkbenchEngine()) {
  const view = render(
    <StrictMode>
      <Workbench initialDemo={false} engine={engine} bridge={webBridge} {...props} />
    </StrictMode>,
  );
  const picker = view.container.querySelector('[data-slot="file-picker"]') as HTMLInputElement;
  const pick = (files: File[]) => fireEvent.change(picker, { target: { files } });
  return { ...view, pick, engine: engine as FakeWorkbenchEngine };
}

async function settled() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const summary = () => document.querySelector('[data-slot="summary"]')?.textContent ?? null;
const banner = () => screen.queryByRole('region', { name: 'Demo mode' });
const cardHeading = () => document.querySelector('[data-slot="walkthrough"] h2')?.textContent ?? null;
const selectedTab = () => screen.getByRole('tab', { selected: true }).textContent;
const step = (n: number) => screen.getByRole('button', { name: new RegExp(`^Step ${n} · `) });
const tryDemo = () => fireEvent.click(screen.getAllByRole('button', { name: /Try the demo/ })[0] as HTMLElement);

describe('starting the demo', () => {
  it('loads once at start, also under the double mount, on the payments tab', async () => {
    const { engine } = setup({ initialDemo: true });
    await settled();
    expect(engine.count('loadDemo')).toBe(1);
    expect(selectedTab()).toBe('Payments & bank');
    expect(banner()?.textContent).toContain('Synthetic data, no real patients · walkthrough 1/3');
    expect(cardHeading()).toBe('3-step guided walkthrough · 1 of 3 done');
  });

  it('loads on every host event, replacing the files and restarting a hidden walkthrough', async () => {
    let fire = () => undefined as void;
    const bridge: HostBridge = {
      kind: 'desktop',
      onLoadDemo: (callback) => {
        fire = callback;
        return () => undefined;
      },
    };
    const { pick, engine } = setup({ bridge });
    pick([remitFile('mine.835'), remitFile('other.835')]);
    await settled();
    act(() => fire());
    await settled();
    expect(summary()).toMatch(/^2 ERA files/);
    expect(engine.calls.find((c) => c.command === 'forget')?.args).toEqual({ handles: [1, 2] });
    fireEvent.click(step(3));
    fireEvent.click(screen.getByRole('button', { name: 'Hide walkthrough' }));
    expect(cardHeading()).toBeNull();
    act(() => fire());
    await settled();
    expect(cardHeading()).toBe('3-step guided walkthrough · 1 of 3 done');
    expect(screen.getByRole('button', { name: /^Step 1 · / }).getAttribute('aria-current')).toBe('step');
    // The desktop host offers no download of itself.
    expect(screen.queryByRole('link', { name: /Desktop app|Download for Mac/ })).toBeNull();
  });

  it('drops an intake that was in flight when the sample data came', async () => {
    let release = () => undefined as void;
    let fire = () => undefined as void;
    const bridge: HostBridge = {
      kind: 'web',
      onLoadDemo: (callback) => {
        fire = callback;
        return () => undefined;
      },
    };
    // A file the engine would know nothing of: analysing it would fail.
    const late = { type: '835', file: { handle: 99, name: 'late.835' } } as unknown as IngestEntry;
    const engine = createWorkbenchEngine({
      ingest: () =>
        new Promise((resolve) => {
          release = () => resolve({ entries: [late], ms: 5 });
        }),
    });
    const { pick } = setup({ bridge }, engine);
    pick([remitFile('late.835')]);
    await settled();
    act(() => fire());
    await settled();
    act(() => release());
    await settled();
    expect(summary()).toMatch(/^2 ERA files/);
    expect(document.querySelector('[data-slot="workbench"]')?.getAttribute('data-parsing')).toBe('false');
    expect(engine.calls.filter((c) => c.command === 'forget').map((c) => c.args)).toEqual([{ handles: [99] }]);
  });
});

describe('the walkthrough', () => {
  it('runs its steps in any order and completes with step 3', async () => {
    const saved: string[] = [];
    installBridge({ saveFile: async (name) => void saved.push(name) });
    exportSlots.workbook = (wb) => ({ kind: 'rawX12', today: wb.today });
    dialogSlots.claimDrawer = (d) => <div data-slot="drawer">{d.openClaimId}</div>;
    const engine = createWorkbenchEngine({
      queuePage: queuePageOf([
        queueRow('plb', { type: 'plb', claimId: undefined }),
        queueRow('denied', { type: 'denial' }),
        queueRow('down', { type: 'downcode' }),
      ]),
    });
    setup({ now: () => Date.UTC(2026, 11, 16, 12) }, engine);
    tryDemo();
    await settled();
    fireEvent.click(step(3));
    await settled();
    expect(saved).toHaveLength(1);
    expect(cardHeading()).toBe("Walkthrough complete. Here's what to do next");
    expect(banner()?.textContent).toContain('walkthrough 2/3');
    expect(screen.getByText('1 · Run it on your real ERAs')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Download for Mac / Windows' }).getAttribute('href')).toBe('/download');
    expect(document.querySelector('[data-slot="walkthrough"]')?.textContent).toContain('this browser tab.');
    expect(document.querySelector('[aria-current="step"]')).toBeNull();

    fireEvent.click(step(2));
    await settled();
    expect(selectedTab()).toMatch(/^Recovery queue/);
    expect(document.querySelector('[data-slot="drawer"]')?.textContent).toBe('c-down');
    expect(banner()?.textContent).toContain('walkthrough 3/3');
    expect(screen.getByRole('button', { name: /^Step 2 · / }).textContent).toContain('(done)');

    fireEvent.click(step(1));
    expect(selectedTab()).toBe('Payments & bank');
  });

  it.each([
    { rows: [queueRow('plb', { type: 'plb', claimId: undefined }), queueRow('denied')], drawer: 'c-denied' },
    { rows: [queueRow('plb', { type: 'plb', claimId: undefined })], drawer: null },
  ])('without a downcode or underpayment opens $drawer', async ({ rows, drawer }) => {
    dialogSlots.claimDrawer = (d) => <div data-slot="drawer">{d.openClaimId}</div>;
    setup({}, createWorkbenchEngine({ queuePage: queuePageOf(rows) }));
    tryDemo();
    await settled();
    fireEvent.click(step(2));
    await settled();
    expect(document.querySelector('[data-slot="drawer"]')?.textContent ?? null).toBe(drawer);
  });
});

describe('leaving the demo', () => {
  it('exits by clearing everything and removing any demo parameter', async () => {
    window.history.replaceState(null, '', '/?demo=0&client=7');
    setup();
    tryDemo();
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Exit demo' }));
    await settled();
    expect(window.location.search).toBe('?client=7');
    expect(banner()).toBeNull();
    expect(document.querySelector('[data-slot="landing"]')).not.toBeNull();
  });

  it('"Try my own 835s" exits and opens the file picker; the picked files end demo mode', async () => {
    const { pick, container } = setup();
    const picker = container.querySelector('[data-slot="file-picker"]') as HTMLInputElement;
    const opened = vi.spyOn(picker, 'click').mockImplementation(() => undefined);
    tryDemo();
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Try my own 835s' }));
    expect(opened).toHaveBeenCalledTimes(1);
    expect(banner()).toBeNull();
    pick([remitFile('mine.835')]);
    await settled();
    expect(summary()).toMatch(/^1 ERA file /);
    expect(screen.queryByText('Demo data (synthetic)')).toBeNull();
  });

  it.each([
    ['https://x.test/?demo=1', 'https://x.test/'],
    ['https://x.test/a?demo&b=2#top', 'https://x.test/a?b=2#top'],
    ['https://x.test/a?b=2', null],
  ])('%s without the demo parameter is %s', (href, expected) => {
    expect(withoutDemoParam(href)).toBe(expected);
  });
});
