// A zip package built from its parts as they are written: every piece of a
// part is deflated on its own (in a pool of workers where the page can make
// them) and ends on a byte boundary, so the pieces joined in order, with an
// empty final block after the last, are the part's one deflate stream; their
// checksums are combined the same way. The archive lists the parts in the
// order they came, deflated, with no data descriptors.
import { Deflate } from 'fflate';

import { crc32 } from '../readers/crc32';

export { crc32 };

function gf2Times(matrix: Uint32Array, vector: number): number {
  let sum = 0;
  for (let i = 0; vector !== 0; i++, vector >>>= 1) if (vector & 1) sum ^= matrix[i]!;
  return sum >>> 0;
}

function gf2Square(square: Uint32Array, matrix: Uint32Array): void {
  for (let n = 0; n < 32; n++) square[n] = gf2Times(matrix, matrix[n]!);
}

/** The CRC-32 of A followed by B, from A's, B's and B's length. */
export function crc32Combine(first: number, second: number, secondLength: number): number {
  if (secondLength <= 0) return first >>> 0;
  const even = new Uint32Array(32);
  const odd = new Uint32Array(32);
  // The operator for one zero bit, then for two and four.
  odd[0] = 0xedb88320;
  for (let n = 1, row = 1; n < 32; n++, row <<= 1) odd[n] = row >>> 0;
  gf2Square(even, odd);
  gf2Square(odd, even);
  let crc = first >>> 0;
  let length = secondLength;
  // Zeros of B's length appended to A, a byte's worth of squarings at a time.
  for (;;) {
    gf2Square(even, odd);
    if (length % 2 === 1) crc = gf2Times(even, crc);
    length = Math.floor(length / 2);
    if (length === 0) break;
    gf2Square(odd, even);
    if (length % 2 === 1) crc = gf2Times(odd, crc);
    length = Math.floor(length / 2);
    if (length === 0) break;
  }
  return (crc ^ second) >>> 0;
}

export interface DeflatedPiece {
  /** Raw deflate, not final, ending on a byte boundary. */
  data: Uint8Array;
  crc: number;
}

/** One piece as the workers deflate it: level 6, then a sync flush. */
export function deflatePiece(bytes: Uint8Array): DeflatedPiece {
  const chunks: Uint8Array[] = [];
  const stream = new Deflate({ level: 6 }, (chunk) => chunks.push(chunk));
  stream.push(bytes, false);
  stream.flush(true);
  return { data: joined(chunks), crc: crc32(bytes) };
}

function joined(chunks: Uint8Array[]): Uint8Array {
  if (chunks.length === 1 && chunks[0]!.byteOffset === 0 && chunks[0]!.byteLength === chunks[0]!.buffer.byteLength)
    return chunks[0]!;
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/** An empty final block (fixed codes, end of block at once). */
const finalBlock = new Uint8Array([0x03, 0x00]);

/** Deflates one piece it is handed (and may keep: the bytes are its own). */
export type PieceDeflater = (bytes: Uint8Array) => Promise<DeflatedPiece>;

/**
 * Deflates with `primary` until it throws once (the compressor module out of
 * memory or trapped mid-piece), then, for that piece and every later one,
 * with fflate: a module that failed inside a call is not trusted again.
 * `primary` must leave the piece's bytes as they were, which copying them in
 * does. `onFallback` hears the first failure's reason.
 */
export function fallingBack(
  primary: (bytes: Uint8Array) => DeflatedPiece,
  onFallback: (reason: string) => void,
): (bytes: Uint8Array) => DeflatedPiece {
  let failed = false;
  return (bytes) => {
    if (!failed) {
      try {
        return primary(bytes);
      } catch (error) {
        failed = true;
        onFallback(error instanceof Error ? error.message : String(error));
      }
    }
    return deflatePiece(bytes);
  };
}

export const inlineDeflater: PieceDeflater = (bytes) => Promise.resolve().then(() => deflatePiece(bytes));

interface PartRecord {
  path: Uint8Array;
  size: number;
  pieces: Promise<DeflatedPiece>[];
  sizes: number[];
}

/** The MS-DOS date and time of `date` (local), as zip stores them. */
function dosTime(date: Date): { time: number; day: number } {
  const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    day: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

/**
 * Takes the parts in order (`part`, then its pieces with `bytes`), deflating
 * each piece as it comes; `finish` answers the archive once every piece is
 * deflated. `onDeflated` is told the bytes deflated so far and the bytes
 * taken.
 */
export class PackageZip {
  private readonly parts: PartRecord[] = [];
  private taken = 0;
  private deflated = 0;
  private pending = 0;
  private readonly watchers: { count: number; resolve: () => void }[] = [];
  private readonly encoder = new TextEncoder();

  constructor(
    private readonly deflate: PieceDeflater,
    private readonly modified: Date,
    private readonly onDeflated: (deflated: number, taken: number) => void = () => undefined,
  ) {}

  part(path: string): void {
    this.parts.push({ path: this.encoder.encode(path), size: 0, pieces: [], sizes: [] });
  }

  /** Hands over `bytes`, which the archive keeps (pass a copy of anything reused). */
  bytes(bytes: Uint8Array): void {
    const part = this.parts.at(-1);
    if (!part) throw new Error('A piece came before its part.');
    if (bytes.length === 0) return;
    part.size += bytes.length;
    part.sizes.push(bytes.length);
    this.taken += bytes.length;
    const size = bytes.length;
    this.pending += 1;
    const settle = () => {
      this.pending -= 1;
      for (const watcher of this.watchers.filter((w) => this.pending <= w.count)) {
        this.watchers.splice(this.watchers.indexOf(watcher), 1);
        watcher.resolve();
      }
    };
    const deflated = this.deflate(bytes).then(
      (piece) => {
        settle();
        this.deflated += size;
        this.onDeflated(this.deflated, this.taken);
        return piece;
      },
      (error: unknown) => {
        settle();
        throw error;
      },
    );
    // A failure is answered by finish(); until then it is not a stray rejection.
    deflated.catch(() => undefined);
    part.pieces.push(deflated);
  }

  /** The pieces taken and not yet deflated. */
  get waiting(): number {
    return this.pending;
  }

  /** Resolves once at most `count` pieces wait to be deflated (a failed one counts as done). */
  fewerWaiting(count: number): Promise<void> {
    if (this.pending <= count) return Promise.resolve();
    return new Promise((resolve) => this.watchers.push({ count, resolve }));
  }

  async finish(): Promise<Uint8Array> {
    const entries: { part: PartRecord; crc: number; data: Uint8Array[]; compressed: number }[] = [];
    for (const part of this.parts) {
      const pieces = await Promise.all(part.pieces);
      let crc = 0;
      pieces.forEach((piece, i) => (crc = crc32Combine(crc, piece.crc, part.sizes[i]!)));
      const data = [...pieces.map((p) => p.data), finalBlock];
      const compressed = data.reduce((n, d) => n + d.length, 0);
      entries.push({ part, crc, data, compressed });
    }
    if (this.taken > 0xffffffff || entries.some((e) => e.compressed > 0xfffffffe))
      throw new Error('The file is larger than a zip archive without its large-file extension can hold.');
    const localSize = entries.reduce((n, e) => n + 30 + e.part.path.length + e.compressed, 0);
    const centralSize = entries.reduce((n, e) => n + 46 + e.part.path.length, 0);
    const out = new Uint8Array(localSize + centralSize + 22);
    const view = new DataView(out.buffer);
    const { time, day } = dosTime(this.modified);
    // The fields the local and central headers share, from their version needed on.
    const common = (at: number, e: (typeof entries)[number]) => {
      view.setUint16(at, 20, true); // version needed: deflate
      view.setUint16(at + 2, 0, true); // flags
      view.setUint16(at + 4, 8, true); // deflated
      view.setUint16(at + 6, time, true);
      view.setUint16(at + 8, day, true);
      view.setUint32(at + 10, e.crc, true);
      view.setUint32(at + 14, e.compressed, true);
      view.setUint32(at + 18, e.part.size, true);
      view.setUint16(at + 22, e.part.path.length, true);
      view.setUint16(at + 24, 0, true); // no extra field
    };
    let at = 0;
    const offsets: number[] = [];
    for (const e of entries) {
      offsets.push(at);
      view.setUint32(at, 0x04034b50, true);
      common(at + 4, e);
      out.set(e.part.path, at + 30);
      at += 30 + e.part.path.length;
      for (const d of e.data) {
        out.set(d, at);
        at += d.length;
      }
    }
    const central = at;
    entries.forEach((e, i) => {
      view.setUint32(at, 0x02014b50, true);
      view.setUint16(at + 4, 20, true); // made by
      common(at + 6, e);
      // comment length, disk, internal and external attributes stay 0
      view.setUint32(at + 42, offsets[i]!, true);
      out.set(e.part.path, at + 46);
      at += 46 + e.part.path.length;
    });
    view.setUint32(at, 0x06054b50, true);
    view.setUint16(at + 8, entries.length, true);
    view.setUint16(at + 10, entries.length, true);
    view.setUint32(at + 12, at - central, true);
    view.setUint32(at + 16, central, true);
    return out;
  }
}
