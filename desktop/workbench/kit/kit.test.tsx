// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { loadCore } from '../../core/load';
import { Badge, buttonClasses, DeadlineBadge, ItemTypeBadge, joinClasses, KpiCard, Money } from './index';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

describe('joinClasses', () => {
  it.each([
    [['a', '', 'b'], 'a b'],
    [['a', false, null, undefined, 0, 'b'], 'a 0 b'],
    [[['a', ['b', false]], 'c'], 'a b c'],
    [[{ on: true, off: false, maybe: undefined }, 'x'], 'on x'],
    [[], ''],
  ] as const)('%j → %j', (parts, expected) => {
    expect(joinClasses(...(parts as unknown as Parameters<typeof joinClasses>))).toBe(expected);
  });
});

describe('buttonClasses', () => {
  it('puts the base, the variant, the size, then the extra classes', () => {
    const classes = buttonClasses('ghost', 'sm', 'w-full');
    expect(classes.startsWith('inline-flex items-center justify-center gap-2 rounded-lg')).toBe(true);
    expect(classes.endsWith('text-fg hover:bg-subtle h-8 px-3 text-sm w-full')).toBe(true);
    expect(buttonClasses()).toContain('bg-brand text-brand-fg hover:opacity-90 shadow-sm h-10 px-4 text-sm');
  });
});

describe('Badge', () => {
  it('is neutral without a tone and adds no tone classes for an unknown one', () => {
    render(
      <>
        <Badge>plain</Badge>
        <Badge tone={'purple' as 'ok'}>odd</Badge>
      </>,
    );
    expect(screen.getByText('plain').className).toContain('bg-subtle text-muted border-line');
    const odd = screen.getByText('odd').className;
    expect(odd).not.toMatch(/bg-(subtle|brand-soft|ok-soft|warn-soft|bad-soft)/);
  });

  it.each([
    ['denial', 'bad'],
    ['partial_denial', 'warn'],
    ['cob_followup', 'ok'],
    ['plb', 'neutral'],
    ['something_new', 'neutral'],
  ])('item type %s has the tone %s', (type, tone) => {
    render(<ItemTypeBadge type={type} label="Label" />);
    expect(screen.getByText('Label').dataset.tone).toBe(tone);
  });
});

describe('DeadlineBadge', () => {
  it.each([
    [null, '—', null],
    [-3, 'Expired 3d ago', 'neutral'],
    [0, '0d left', 'bad'],
    [14, '14d left', 'bad'],
    [15, '15d left', 'warn'],
    [30, '30d left', 'warn'],
    [31, '31d', null],
  ])('%s days left shows %j', (days, text, tone) => {
    const { container } = render(<DeadlineBadge daysLeft={days} />);
    const shown = container.querySelector('[data-slot="deadline-badge"]') as HTMLElement;
    expect(shown.textContent).toBe(text);
    expect(shown.dataset.tone ?? null).toBe(tone);
  });
});

describe('Money and KpiCard', () => {
  it.each([
    [null, '—', false],
    [-1250, '-$12.50', true],
    [123456, '$1,234.56', false],
  ])('%s cents read %j', (cents, text, bad) => {
    const { container } = render(<Money cents={cents} />);
    const shown = container.firstElementChild as HTMLElement;
    expect(shown.textContent).toBe(text);
    expect(shown.classList.contains('text-bad')).toBe(bad);
  });

  it('shows money for an amount, a plain value otherwise, and the hint only when given', () => {
    const { container } = render(
      <>
        <KpiCard label="Recoverable" cents={5000} tone="ok" hint="12 items" />
        <KpiCard label="Files" value={3} />
      </>,
    );
    const [money, plain] = [...container.querySelectorAll('[data-slot="kpi-card"]')] as HTMLElement[];
    expect(money?.querySelector('[data-slot="money"]')?.textContent).toBe('$50.00');
    expect(money?.querySelector('[data-slot="kpi-value"]')?.className).toContain('text-ok');
    expect(money?.querySelector('[data-slot="kpi-hint"]')?.textContent).toBe('12 items');
    expect(plain?.querySelector('[data-slot="kpi-value"]')?.textContent).toBe('3');
    expect(plain?.querySelector('[data-slot="kpi-hint"]')).toBeNull();
  });
});
