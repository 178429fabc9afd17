// An engine for tests of the views and the workbench, without the core: each
// command is answered by a function of a table (a missing one fails with a
// clear message). Calls go through the same supersede rule as the real
// engine, and every call is recorded.
import type { Engine } from '../client';
import { engineOver } from '../client';
import type { CommandArgs, CommandName, CommandResult, EngineRequest } from '../protocol';
import { createServer } from '../server';
import type { Handlers } from '../server';

export type FakeAnswers = {
  [K in CommandName]?: (args: CommandArgs<K>) => CommandResult<K> | Promise<CommandResult<K>>;
};

export interface FakeEngine extends Engine {
  /** Every call in the order made: command and arguments. */
  readonly calls: { command: CommandName; args: unknown }[];
  /** Replaces or adds answers. */
  answer(answers: FakeAnswers): void;
}

export function createFakeEngine(answers: FakeAnswers = {}): FakeEngine {
  const table: FakeAnswers = { ...answers };
  const calls: FakeEngine['calls'] = [];
  const handlers = new Proxy({} as Handlers, {
    get(_target, name: string | symbol) {
      // Awaiting the table must not take it for a promise.
      if (typeof name !== 'string' || name === 'then') return undefined;
      const answer = (table as Record<string, ((args: unknown) => unknown) | undefined>)[name];
      return (args: unknown) => {
        if (!answer) throw new Error(`The fake engine has no answer for ${name}.`);
        return answer(args);
      };
    },
  });
  const server = createServer(Promise.resolve(handlers));
  const engine = engineOver('fake', {
    send(request: EngineRequest) {
      calls.push({ command: request.command, args: request.args });
      return server.receive(request).then((a) => a.response);
    },
    terminate() {},
  });
  return Object.assign(engine, {
    calls,
    answer(more: FakeAnswers) {
      Object.assign(table, more);
    },
  });
}
