// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { EngineProvider, useEngineQuery } from './react';
import { createFakeEngine } from './testing/fakeEngine';

afterEach(cleanup);

const tick = () => act(async () => new Promise((r) => setTimeout(r, 0)));

function Tokens({ value }: { value: string | null }) {
  const { data, loading, error } = useEngineQuery('tokens', value === null ? null : { kind: 'pcn', values: [value] }, [
    value,
  ]);
  return (
    <p data-testid="out">
      {loading ? 'loading ' : ''}
      {data?.tokens[0] ?? '-'}
      {error ? ` ${error.message}` : ''}
    </p>
  );
}

describe('useEngineQuery', () => {
  it('never lets an older answer replace a newer one, and keeps the last answer while loading', async () => {
    const release = new Map<string, () => void>();
    const engine = createFakeEngine({
      tokens: ({ values }) =>
        new Promise((resolve) => release.set(values[0]!, () => resolve({ tokens: [values[0]!.toUpperCase()] }))),
    });
    const view = render(
      <EngineProvider engine={engine}>
        <Tokens value="a" />
      </EngineProvider>,
    );
    expect(screen.getByTestId('out').textContent).toBe('loading -');
    await tick();
    await act(async () => release.get('a')!());
    expect(screen.getByTestId('out').textContent).toBe('A');

    view.rerender(
      <EngineProvider engine={engine}>
        <Tokens value="b" />
      </EngineProvider>,
    );
    expect(screen.getByTestId('out').textContent).toBe('loading A');
    await tick();
    view.rerender(
      <EngineProvider engine={engine}>
        <Tokens value="c" />
      </EngineProvider>,
    );
    await tick();
    await act(async () => release.get('b')?.());
    await act(async () => release.get('c')!());
    expect(screen.getByTestId('out').textContent).toBe('C');

    view.rerender(
      <EngineProvider engine={engine}>
        <Tokens value={null} />
      </EngineProvider>,
    );
    expect(screen.getByTestId('out').textContent).toBe('-');
  });

  it('shows the failure of the newest request', async () => {
    const engine = createFakeEngine({
      tokens: () => {
        throw new Error('Unknown token kind: x');
      },
    });
    render(
      <EngineProvider engine={engine}>
        <Tokens value="a" />
      </EngineProvider>,
    );
    await tick();
    expect(screen.getByTestId('out').textContent).toBe('- Unknown token kind: x');
  });
});
