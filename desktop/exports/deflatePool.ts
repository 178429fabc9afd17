// The workers that deflate a package's pieces side by side, made on first
// use and kept. A piece waits here until a worker has said it runs; where no
// worker can be made, or none starts, the pieces are deflated on this thread
// instead. A worker gives a piece's buffer back with its answer, and the
// next piece is copied into it: the pieces of a large package go round a
// few buffers instead of each taking fresh memory.
import { inlineDeflater, type DeflatedPiece, type PieceDeflater } from './zipStream';

interface Piece {
  id: number;
  bytes: Uint8Array;
  resolve: (piece: DeflatedPiece) => void;
  reject: (error: Error) => void;
}

interface PoolWorker {
  worker: Worker;
  ready: boolean;
  /** The pieces sent to it and not yet answered. */
  held: Map<number, Piece>;
}

type WorkerMessage =
  | { ready: true; fallback?: string }
  | { id: number; data?: Uint8Array; crc?: number; error?: string; spare?: ArrayBuffer; fallback?: string };

let pool: PoolWorker[] | null = null;
// Pieces no worker has taken yet, oldest first.
const backlog: Piece[] = [];
let nextId = 1;
// A worker that could not load the compressor module deflates with fflate; said once.
let fallbackTold = false;
const perWorker = 2;
// Buffers given back, ready for the next pieces; a few more than can be out at once.
const spares: ArrayBuffer[] = [];
const sparesKept = 8;
// New buffers leave room for the row that takes a piece past its size.
const pieceRoom = (1 << 20) + (1 << 18);

/** A buffer of `size` bytes for a piece: one given back when it is large enough, else a new one. */
export function pieceBuffer(size: number): Uint8Array {
  const at = spares.findIndex((buffer) => buffer.byteLength >= size);
  const buffer = at >= 0 ? spares.splice(at, 1)[0]! : new ArrayBuffer(Math.max(size, pieceRoom));
  return new Uint8Array(buffer, 0, size);
}

/** The piece most pieces that may wait to be deflated before the writer waits: two a worker, and one more round. */
export function piecesAhead(): number {
  return perWorker * poolSize() + poolSize();
}

/** As many workers as the machine has cores to spare, at least one and at most eight. */
export function poolSize(cores = globalThis.navigator?.hardwareConcurrency ?? 1): number {
  return Math.max(1, Math.min(8, cores - 1));
}

function dispatch(): void {
  const members = pool ?? [];
  if (members.length === 0) {
    // No worker is left: what waits is deflated here.
    for (const piece of backlog.splice(0)) inlineDeflater(piece.bytes).then(piece.resolve, piece.reject);
    return;
  }
  // Two pieces a worker at most, so a worker that starts late gets its share.
  for (;;) {
    const free = members.filter((m) => m.ready && m.held.size < perWorker);
    if (backlog.length === 0 || free.length === 0) return;
    const member = free.reduce((a, b) => (b.held.size < a.held.size ? b : a));
    const piece = backlog.shift()!;
    member.held.set(piece.id, piece);
    member.worker.postMessage({ id: piece.id, bytes: piece.bytes }, [piece.bytes.buffer]);
  }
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
    const member: PoolWorker = { worker, ready: false, held: new Map() };
    worker.addEventListener('message', (event: MessageEvent<WorkerMessage>) => {
      const message = event.data;
      if (message.fallback !== undefined && !fallbackTold) {
        fallbackTold = true;
        const what = 'ready' in message ? 'could not be loaded' : 'failed on a piece';
        console.warn(`The compression module ${what} (${message.fallback}); fflate deflates instead.`);
      }
      if ('ready' in message) {
        member.ready = true;
        dispatch();
        return;
      }
      if (message.spare && spares.length < sparesKept) spares.push(message.spare);
      const piece = member.held.get(message.id);
      if (!piece) return;
      member.held.delete(message.id);
      if (message.data !== undefined && message.crc !== undefined)
        piece.resolve({ data: message.data, crc: message.crc });
      else piece.reject(new Error(message.error ?? 'The piece could not be compressed.'));
      dispatch();
    });
    worker.addEventListener('error', (event) => {
      // A worker that cannot run leaves the pool; a piece it held (its bytes
      // moved there) fails its export with the reason.
      event.preventDefault();
      worker.terminate();
      pool = (pool ?? []).filter((m) => m !== member);
      for (const piece of member.held.values())
        piece.reject(new Error(`the compression worker stopped (${event.message || 'it could not run'})`));
      member.held.clear();
      dispatch();
    });
    pool.push(member);
  }
  return pool;
}

/** Deflates a piece in the least busy worker that runs; the piece's buffer is moved there. */
export const pooledDeflater: PieceDeflater = (bytes) => {
  const members = startPool();
  if (members.length === 0) return inlineDeflater(bytes);
  return new Promise<DeflatedPiece>((resolve, reject) => {
    backlog.push({ id: nextId++, bytes, resolve, reject });
    dispatch();
  });
};
