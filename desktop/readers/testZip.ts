// Zip fixtures for the reader tests, built in memory.
import { Zip, ZipDeflate, ZipPassThrough } from 'fflate';

import { crc32 } from './zip';

export { crc32 };

// zipSync takes an object, whose integer-like keys come first; fixtures
// whose order matters are written member by member instead.
export function zipInOrder(members: [string, Uint8Array][], deflate = true): Uint8Array {
  const chunks: Uint8Array[] = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    chunks.push(chunk);
  });
  for (const [name, data] of members) {
    const entry = deflate ? new ZipDeflate(name) : new ZipPassThrough(name);
    zip.add(entry);
    entry.push(data, true);
  }
  zip.end();
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

export function findSignature(bytes: Uint8Array, sig: number[], from = 0): number {
  for (let i = from; i < bytes.length - 3; ++i) if (sig.every((b, k) => bytes[i + k] === b)) return i;
  throw new Error('signature not found');
}

export interface RawMember {
  name: string;
  /** 0 stored, 8 deflate (data already raw-deflated), or any other number. */
  method: number;
  data: Uint8Array;
  /** What the headers declare; by default the truth about `data` and `original`. */
  crc?: number;
  originalSize?: number;
  /** The member's true content, for the default checksum and size. */
  original?: Uint8Array;
  /** The compressed size the headers declare; by default the data's. */
  size?: number;
  /** The general-purpose flags (bit 0: encrypted). */
  flags?: number;
  /** Writes no header or data of its own: the directory entry points at that earlier member's. */
  sharesWith?: number;
}

/**
 * An archive written byte by byte, so that tests can make its headers lie:
 * a checksum or expanded size that does not match the data.
 */
export function rawZip(members: RawMember[]): Uint8Array {
  const parts: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  const offsets: number[] = [];
  for (const m of members) {
    const name = new TextEncoder().encode(m.name);
    const original = m.original ?? m.data;
    const crc = m.crc ?? crc32(original);
    const size = m.originalSize ?? original.length;
    const local = new Uint8Array(30 + name.length);
    const l = new DataView(local.buffer);
    l.setUint32(0, 0x04034b50, true);
    l.setUint16(4, 20, true);
    l.setUint16(6, m.flags ?? 0, true);
    l.setUint16(8, m.method, true);
    l.setUint32(14, crc, true);
    l.setUint32(18, m.size ?? m.data.length, true);
    l.setUint32(22, size, true);
    l.setUint16(26, name.length, true);
    local.set(name, 30);
    const entry = new Uint8Array(46 + name.length);
    const c = new DataView(entry.buffer);
    c.setUint32(0, 0x02014b50, true);
    c.setUint16(4, 20, true);
    c.setUint16(6, 20, true);
    c.setUint16(8, m.flags ?? 0, true);
    c.setUint16(10, m.method, true);
    c.setUint32(16, crc, true);
    c.setUint32(20, m.size ?? m.data.length, true);
    c.setUint32(24, size, true);
    c.setUint16(28, name.length, true);
    c.setUint32(42, m.sharesWith === undefined ? offset : offsets[m.sharesWith]!, true);
    entry.set(name, 46);
    central.push(entry);
    offsets.push(offset);
    if (m.sharesWith !== undefined) continue;
    parts.push(local, m.data);
    offset += local.length + m.data.length;
  }
  const centralSize = central.reduce((n, e) => n + e.length, 0);
  const end = new Uint8Array(22);
  const e = new DataView(end.buffer);
  e.setUint32(0, 0x06054b50, true);
  e.setUint16(8, members.length, true);
  e.setUint16(10, members.length, true);
  e.setUint32(12, centralSize, true);
  e.setUint32(16, offset, true);
  const all = [...parts, ...central, end];
  const out = new Uint8Array(all.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of all) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/**
 * The archive with a zip64 end record (and its locator) put before its end
 * record, declaring `count` members whose directory starts at `offset`.
 */
export function withZip64Directory(zip: Uint8Array, count: number, offset: bigint): Uint8Array {
  const end = zip.length - 22;
  const record = new Uint8Array(56 + 20);
  const r = new DataView(record.buffer);
  r.setUint32(0, 0x06064b50, true);
  r.setBigUint64(4, 44n, true);
  r.setUint16(12, 45, true);
  r.setUint16(14, 45, true);
  r.setBigUint64(24, BigInt(count), true);
  r.setBigUint64(32, BigInt(count), true);
  r.setBigUint64(48, offset, true);
  r.setUint32(56, 0x07064b50, true);
  r.setBigUint64(64, BigInt(end), true);
  r.setUint32(72, 1, true);
  const out = new Uint8Array(zip.length + record.length);
  out.set(zip.subarray(0, end));
  out.set(record, end);
  out.set(zip.subarray(end), end + record.length);
  return out;
}
