// The engine's side of the command map, the same in its worker and on the
// page's thread: requests run one at a time in arrival order; one that a
// newer request of its supersede key has made stale before it started is
// skipped; every failure is answered with its name and message. Work a
// request leaves behind is done after its answer has gone out: the part
// that decides answers (`followUp`) before the next request, so answers never
// depend on when requests happen to arrive; the rest (`idleWork`, what a
// first search would build) only while no request waits, one piece at a time.
// One exception to the order: an export that runs in steps answers the
// views' queries that came meanwhile between its steps (they change nothing
// it reads) as long as no other request waits; every other request, and any
// query behind one, waits for its end.
import { nextTask } from '../core/nextTask';
import type {
  CommandArgs,
  CommandName,
  CommandResult,
  EngineProgress,
  EngineRequest,
  EngineResponse,
} from './protocol';

/** Work a request leaves behind, done before the next request; never a command the page can name. */
export const followUp = Symbol('followUp');
/** Work done while no request waits, one piece per pause. */
export const idleWork = Symbol('idleWork');

export interface FollowUp {
  pending(): boolean;
  /** Does the pending work (one piece of it); a failure only means a first query builds it instead. */
  run(): void;
  /** Idle work only: how long to wait before the next piece (a request that comes meanwhile goes first). */
  wait?(): number;
}

/** Tells the page the share done of the request being answered. */
export type Report = (share: number) => void;

/**
 * Called by a long command between its steps: answers the views' queries
 * that came meanwhile (they read only what the command reads), then lets
 * it go on.
 */
export type StepAside = () => Promise<void>;

/** The views' queries, which read the analysis and change nothing a long export reads. */
export const betweenSteps: ReadonlySet<CommandName> = new Set<CommandName>([
  'queuePage',
  'claimsPage',
  'claimDetail',
  'itemStats',
  'codeTables',
]);

export type Handlers = {
  [K in CommandName]: (
    args: CommandArgs<K>,
    report?: Report,
    stepAside?: StepAside,
  ) => CommandResult<K> | Promise<CommandResult<K>>;
} & { [followUp]?: FollowUp; [idleWork]?: FollowUp };

export interface Answer {
  response: EngineResponse;
  /** Buffers handed back instead of copied (an export's bytes). */
  transfer: Transferable[];
}

function transferOf(value: unknown): Transferable[] {
  if (value && typeof value === 'object' && 'bytes' in value) {
    const bytes = (value as { bytes: unknown }).bytes;
    if (bytes instanceof Uint8Array && bytes.buffer instanceof ArrayBuffer) return [bytes.buffer];
  }
  return [];
}

function failure(id: number, error: unknown): EngineResponse {
  return {
    id,
    ok: false,
    error: {
      name: error instanceof Error ? error.name : 'Error',
      message: error instanceof Error ? error.message : String(error),
    },
  };
}

export interface EngineServer {
  /** Takes a request at once (so the order is kept) and answers it in turn, telling `report` its share done where the command knows it. */
  receive(request: EngineRequest, report?: Report): Promise<Answer>;
}

/** A pause of `ms` that `interrupt` ends early. */
function idlePause(ms: number, interrupted: (end: () => void) => void): Promise<void> {
  return new Promise((resolve) => {
    const end = () => {
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(end, ms);
    interrupted(end);
  });
}

export function createServer(handlers: Promise<Handlers>): EngineServer {
  const newest = new Map<string, number>();
  let queue: Promise<unknown> = Promise.resolve();
  // Requests received and not yet answered.
  let waiting = 0;
  // Ends the idle work's wait when a request comes.
  let interrupt: (() => void) | null = null;
  const attempt = (work: FollowUp) => {
    try {
      work.run();
    } catch {
      // The first query builds it instead, and answers its own failure.
    }
  };
  const afterAnswer = async (): Promise<void> => {
    const table = await handlers.catch(() => null);
    const ordered = table?.[followUp];
    if (ordered?.pending()) {
      // The answer just given leaves before the work starts.
      await nextTask();
      attempt(ordered);
    }
    const idle = table?.[idleWork];
    while (waiting === 0 && idle?.pending()) {
      const wait = idle.wait?.() ?? 0;
      if (wait > 0) await idlePause(wait, (end) => (interrupt = end));
      else await nextTask();
      interrupt = null;
      // A request that came meanwhile goes first; the rest waits for the next pause.
      if (waiting > 0) return;
      attempt(idle);
    }
  };
  // While a long command runs in steps: the views' queries that came
  // meanwhile, answered at its next step.
  let aside: (() => Promise<void>)[] | null = null;
  const answerAside = async () => {
    while (aside && aside.length > 0) await aside.shift()?.();
  };
  const stepAside: StepAside = async () => {
    // The messages that came meanwhile are received here.
    await nextTask();
    await answerAside();
  };
  const run = async (request: EngineRequest, report?: Report): Promise<Answer> => {
    const key = request.supersede;
    if (key !== undefined && newest.get(key) !== request.id)
      return { response: { id: request.id, ok: false, superseded: true }, transfer: [] };
    try {
      const table = await handlers;
      const handler = (
        table as Record<string, ((args: unknown, report?: Report, stepAside?: StepAside) => unknown) | undefined>
      )[request.command];
      if (typeof handler !== 'function') throw new Error(`Unknown engine command: ${String(request.command)}`);
      const value = await handler(request.args, report, stepAside);
      return { response: { id: request.id, ok: true, value }, transfer: transferOf(value) };
    } catch (error) {
      return { response: failure(request.id, error), transfer: [] };
    } finally {
      if (key !== undefined && newest.get(key) === request.id) newest.delete(key);
    }
  };
  return {
    receive(request, report) {
      interrupt?.();
      if (request.supersede !== undefined) newest.set(request.supersede, request.id);
      // Only while nothing else waits behind the export: a query never
      // overtakes a request made before it (a new Redactor, an analysis).
      if (aside && waiting === 1 && betweenSteps.has(request.command)) {
        const list = aside;
        return new Promise<Answer>((resolve) => list.push(() => run(request, report).then(resolve)));
      }
      waiting += 1;
      const answer = queue.then(async (): Promise<Answer> => {
        // An export may run in steps: the views' queries that come while it
        // runs are answered between them.
        if (request.command === 'exportFile') aside = [];
        try {
          return await run(request, report);
        } finally {
          // Queries that came during a long command's last step are answered before the next request.
          await answerAside();
          aside = null;
        }
      });
      queue = answer.then(() => {
        waiting -= 1;
        return afterAnswer();
      });
      return answer;
    },
  };
}

/** What the engine needs of its worker's global: requests in, answers out. */
export interface EngineScope {
  addEventListener(type: 'message', listener: (event: MessageEvent<EngineRequest>) => void): void;
  postMessage(message: EngineResponse | EngineProgress, options: { transfer: Transferable[] }): void;
}

/** Answers every request that reaches `scope`, in arrival order. */
export function serveEngine(scope: EngineScope, handlers: Promise<Handlers>): void {
  const server = createServer(handlers);
  scope.addEventListener('message', (event) => {
    const { id } = event.data;
    void server
      .receive(event.data, (progress) => scope.postMessage({ id, progress }, { transfer: [] }))
      .then(({ response, transfer }) => scope.postMessage(response, { transfer }));
  });
}
