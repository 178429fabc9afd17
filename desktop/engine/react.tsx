// The engine in React: a provider for the one engine of the page, and a
// query hook whose answer is always the one to its newest arguments.
import { createContext, useContext, useEffect, useId, useState } from 'react';
import type { ReactNode } from 'react';

import type { Engine } from './client';
import { isSuperseded } from './client';
import type { CommandArgs, CommandName, CommandResult } from './protocol';

const EngineContext = createContext<Engine | null>(null);

export function EngineProvider({ engine, children }: { engine: Engine; children: ReactNode }) {
  return <EngineContext.Provider value={engine}>{children}</EngineContext.Provider>;
}

export function useEngine(): Engine {
  const engine = useContext(EngineContext);
  if (!engine) throw new Error('No engine: render inside an EngineProvider.');
  return engine;
}

function sameValues(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((v, i) => Object.is(v, b[i]));
}

export interface EngineQuery<T> {
  /** The answer to the newest arguments, or the previous answer while a newer one is on its way. */
  data: T | null;
  error: Error | null;
  loading: boolean;
}

/**
 * Asks `name` with `args` whenever a value of `deps` changes (pass `null` as
 * args to ask nothing). Each hook supersedes its own earlier request, so an
 * older answer arriving late never replaces a newer one; `data` keeps the
 * last answer while the next is loading, so lists do not flicker.
 */
export function useEngineQuery<K extends CommandName>(
  name: K,
  args: CommandArgs<K> | null,
  deps: readonly unknown[],
): EngineQuery<CommandResult<K>> {
  const engine = useEngine();
  const key = `${name}:${useId()}`;
  const asking = args !== null;
  // One token per change of the caller's dependencies (kept from the last
  // render): an answer counts as current only when asked with this token.
  const now: readonly unknown[] = [engine, name, asking, ...deps];
  const [asked, setAsked] = useState({ deps: now, token: {} });
  let token = asked.token;
  if (!sameValues(asked.deps, now)) {
    token = {};
    setAsked({ deps: now, token });
  }
  const [answer, setAnswer] = useState<{
    token: object | null;
    data: CommandResult<K> | null;
    error: Error | null;
  }>({ token: null, data: null, error: null });

  useEffect(() => {
    if (args === null) return;
    let current = true;
    engine.call(name, args, { supersede: key }).then(
      (data) => current && setAnswer({ token, data, error: null }),
      (error: unknown) => {
        if (!current || isSuperseded(error)) return;
        setAnswer((last) => ({
          token,
          data: last.data,
          error: error instanceof Error ? error : new Error(String(error)),
        }));
      },
    );
    return () => {
      current = false;
    };
    // The token stands for the caller's dependencies.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [token, key]);

  if (!asking) return { data: null, error: null, loading: false };
  return { data: answer.data, error: answer.token === token ? answer.error : null, loading: answer.token !== token };
}
