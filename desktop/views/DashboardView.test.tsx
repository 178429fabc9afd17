// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../core';
import { EngineProvider, type ItemStats } from '../engine';
import { createFakeEngine } from '../engine/testing/fakeEngine';
import { DashboardView, type DashboardViewProps, type PortfolioWorkspace } from './DashboardView';
import { analysisHead } from './testing/queueFixture';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const workspace = (id: string, name: string, tin = ''): PortfolioWorkspace => ({
  id,
  name,
  tin,
  items: { a: {}, b: {} },
  feeSchedule: [{}],
  snapshots: [],
});

function setup(stats: Partial<ItemStats['deadlineAlert']>, over: Partial<DashboardViewProps> = {}) {
  const calls: string[] = [];
  const engine = createFakeEngine({
    itemStats: () => ({
      openCount: 3,
      recoveryTotals: {
        suspectedCents: 50000,
        confirmedCents: 12000,
        recoveredCents: 0,
        confirmedCount: 1,
        recoveredCount: 0,
      },
      deadlineAlert: { due: 0, critical: 0, atRisk: 0, ...stats },
    }),
  });
  render(
    <EngineProvider engine={engine}>
      <DashboardView
        analysis={analysisHead({ itemCount: 12 })}
        items={{}}
        workspaces={[workspace('default', 'Default Workspace')]}
        activeWorkspaceId="default"
        onGo={(tab) => calls.push(`go:${tab}`)}
        onExportIcs={() => calls.push('ics')}
        onAddWorkspace={(name, tin) => calls.push(`add:${name}|${tin}`)}
        onSelectWorkspace={(id) => calls.push(`switch:${id}`)}
        onRemoveWorkspace={(id) => calls.push(`remove:${id}`)}
        {...over}
      />
    </EngineProvider>,
  );
  return calls;
}

// Rendering in a test document is slow on a busy machine; these are not timings.
describe('DashboardView', { timeout: 30_000 }, () => {
  it('shows the tie-out, the recovery figures and a critical deadline alert with its actions', async () => {
    const calls = setup({ due: 3, critical: 1, atRisk: 45000 });
    const alert = await screen.findByRole('status');
    expect(alert.dataset.critical).toBe('true');
    expect(alert.textContent).toContain(
      '⚠ Appeal & timely-filing deadline alert: 3 open items due within 30 days (1 critical ≤14d) · $450.00 at risk',
    );
    expect(screen.getByText('Balanced ✓')).toBeTruthy();
    expect(screen.getByText('1 payments · 0 warnings')).toBeTruthy();
    expect(screen.getByText('12 work items · verify before appeal')).toBeTruthy();
    expect(screen.getByText('1 item confirmed / in appeal')).toBeTruthy();
    fireEvent.click(screen.getByText('Review urgent queue →'));
    fireEvent.click(screen.getByText('Export Deadlines .ics'));
    expect(calls).toEqual(['go:queue', 'ics']);
  });

  it('draws the key figures and totals first, the tables and the workspaces after the first paint', async () => {
    setup({});
    const shown = (slot: string) => document.querySelector(`[data-slot="${slot}"]`) !== null;
    expect(['key-figures', 'totals', 'tie-out'].map(shown)).toEqual([true, true, true]);
    expect(['by-type', 'by-outcome', 'by-payer'].map(shown)).toEqual([false, false, false]);
    await waitFor(() => expect(['by-type', 'by-outcome', 'by-payer'].map(shown)).toEqual([true, true, true]));
    expect(screen.getByText('Default Workspace')).toBeTruthy();
  });

  it('shows no alert when nothing is due', async () => {
    setup({});
    await screen.findByText('1 item confirmed / in appeal');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('with one workspace offers neither switch nor remove; adds a client trimmed, never a blank name', async () => {
    const calls = setup({});
    await screen.findByText('Default Workspace');
    expect(screen.queryByText('Switch →')).toBeNull();
    expect(screen.queryByText('Remove')).toBeNull();
    const add = screen.getByRole('button', { name: '+ Add client' }) as HTMLButtonElement;
    fireEvent.change(screen.getByPlaceholderText('Client practice name (e.g. Cedarline PT)'), {
      target: { value: '   ' },
    });
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Client practice name (e.g. Cedarline PT)'), {
      target: { value: '  Acme PT ' },
    });
    fireEvent.change(screen.getByPlaceholderText('Billing TIN (optional)'), { target: { value: ' 12-3456789 ' } });
    fireEvent.click(add);
    expect(calls).toEqual(['add:Acme PT|12-3456789']);
    expect((screen.getByPlaceholderText('Client practice name (e.g. Cedarline PT)') as HTMLInputElement).value).toBe(
      '',
    );
  });

  it('switches to another workspace, and removes one only after it is confirmed', async () => {
    const calls = setup(
      {},
      { workspaces: [workspace('default', 'Default Workspace'), workspace('ws-1', 'Acme PT', '12-3456789')] },
    );
    await screen.findByText('Acme PT');
    expect(screen.getAllByText('Switch →')).toHaveLength(1);
    fireEvent.click(screen.getByText('Switch →'));
    fireEvent.click(screen.getAllByText('Remove')[1] as HTMLElement);
    expect(calls).toEqual(['switch:ws-1']);
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(calls).toEqual(['switch:ws-1', 'remove:ws-1']);
  });
});
