// The workers that deflate a package's pieces side by side, made on first
// use and kept; where no worker can be made, the pieces are deflated on
// this thread instead.
import { inlineDeflater, type DeflatedPiece, type PieceDeflater } from './zipStream';

interface Waiting {
  resolve: (piece: DeflatedPiece) => void;
  reject: (error: Error) => void;
  by: PoolWorker;
}

interface PoolWorker {
  worker: Worker;
  busy: number;
}

let pool: PoolWorker[] | null = null;
const waiting = new Map<number, Waiting>();
let nextId = 1;

/** As many workers as the machine has cores to spare, at least one and at most eight. */
export function poolSize(cores = globalThis.navigator?.hardwareConcurrency ?? 1): number {
  return Math.max(1, Math.min(8, cores - 1));
}

function startPool(): PoolWorker[] {
  if (pool) return pool;
  pool = [];
  if (typeof Worker === 'undefined') return pool;
  for (let i = 0; i < poolSize(); i++) {
    let worker: Worker;
    try {
      worker = new Worker(new URL('./deflate.worker.ts', import.meta.url), { type: 'module', name: 'deflate' });
    } catch {
      break;
    }
    const member: PoolWorker = { worker, busy: 0 };
    worker.addEventListener(
      'message',
      (event: MessageEvent<{ id: number; data?: Uint8Array; crc?: number; error?: string }>) => {
        const { id, data, crc, error } = event.data;
        const entry = waiting.get(id);
        if (!entry) return;
        waiting.delete(id);
        member.busy -= 1;
        if (data !== undefined && crc !== undefined) entry.resolve({ data, crc });
        else entry.reject(new Error(error ?? 'The piece could not be compressed.'));
      },
    );
    worker.addEventListener('error', (event) => {
      // A worker that cannot run leaves the pool (the next export goes
      // without it); the pieces it held fail their export with the reason.
      event.preventDefault();
      worker.terminate();
      pool = pool?.filter((m) => m !== member) ?? null;
      for (const [id, entry] of waiting)
        if (entry.by === member) {
          waiting.delete(id);
          entry.reject(new Error(`the compression worker stopped (${event.message || 'it could not run'})`));
        }
    });
    pool.push(member);
  }
  return pool;
}

/** Deflates a piece in the least busy worker; the piece's buffer is moved there. */
export const pooledDeflater: PieceDeflater = (bytes) => {
  const members = startPool();
  if (members.length === 0) return inlineDeflater(bytes);
  const member = members.reduce((a, b) => (b.busy < a.busy ? b : a));
  const id = nextId++;
  member.busy += 1;
  return new Promise<DeflatedPiece>((resolve, reject) => {
    waiting.set(id, { resolve, reject, by: member });
    member.worker.postMessage({ id, bytes }, [bytes.buffer]);
  });
};
