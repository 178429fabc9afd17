// Zip archives as the dispatcher reads them. fflate lists and checks the
// archive (its messages are what the user sees), but its unzipSync returns an
// object keyed by path, which reorders numeric names and merges duplicates;
// so the members are located here, in central-directory order, and each one
// is inflated with fflate's streaming Inflate, a slice of input at a time, so
// that the size limits hold for the bytes actually produced: a member that
// lies about its size is stopped at the limit, not inflated to its end.
import { Inflate, unzipSync, type UnzipFileInfo } from 'fflate';

import { crc32 } from './crc32';

export const maxMemberBytes = 200 * 1024 * 1024;
export const maxArchiveBytes = 1024 * 1024 * 1024;

export const memberTooLarge = 'a member would expand to more than 200 MiB';
export const archiveTooLarge = 'the members would expand to more than 1 GiB';
export const damagedMember = 'damaged archive member';
export const noFiles = 'the archive holds no files';
export const dropTooLarge = 'the archives of this drop would expand to more than 1 GiB in all';
export const overlappingMembers = 'damaged archive: members overlap or share their data';
export const encryptedMember = 'encrypted members cannot be read';

/** What the archives of one drop have inflated so far: the 1 GiB bound holds for all of them together. */
export interface DropBudget {
  inflated: number;
}

export interface ZipMember {
  name: string;
  bytes: Uint8Array;
  /** Set when the member cannot be read: the reason, after "Could not open zip: ". */
  error?: string;
}

export interface ZipContents {
  /** The kept members up to the room given, in central-directory order. */
  members: ZipMember[];
  /** Kept members beyond that room: counted, never inflated. */
  beyond: number;
}

/** Taken for an archive: a ".zip" name in any case, or bytes starting "PK". */
export function looksLikeZip(name: string, bytes: Uint8Array): boolean {
  return name.toLowerCase().endsWith('.zip') || (bytes[0] === 0x50 && bytes[1] === 0x4b);
}

// Typed-array reads past the end give undefined, which these treat as 0,
// exactly as fflate's readers do.
const b2 = (d: Uint8Array, b: number) => (d[b]! | (d[b + 1]! << 8)) >>> 0;
const b4 = (d: Uint8Array, b: number) => (d[b]! | (d[b + 1]! << 8) | (d[b + 2]! << 16) | (d[b + 3]! << 24)) >>> 0;
const b8 = (d: Uint8Array, b: number) => b4(d, b) + b4(d, b + 4) * 4294967296;

interface Located {
  /** Where its local header begins, and its data. */
  local: number;
  start: number;
  crc: number;
  flags: number;
}

/** Where each central-directory entry's data begins, its checksum and flags, in directory order. */
function locate(d: Uint8Array): Located[] {
  let e = d.length - 22;
  while (b4(d, e) !== 0x6054b50) --e; // fflate has already found it
  let count = b2(d, e + 8);
  let o = b4(d, e + 16);
  if (b4(d, e - 20) === 0x7064b50) {
    const z = b8(d, e - 12);
    if (b4(d, z) === 0x6064b50) {
      count = b4(d, z + 32);
      o = b8(d, z + 48);
    }
  }
  const located: Located[] = [];
  for (let i = 0; i < count; ++i) {
    const nameLength = b2(d, o + 28);
    const extraLength = b2(d, o + 30);
    const extraStart = o + 46 + nameLength;
    let local = b4(d, o + 42);
    if (local === 4294967295) {
      const bigOriginal = b4(d, o + 24) === 4294967295 ? 1 : 0;
      const bigSize = b4(d, o + 20) === 4294967295 ? 1 : 0;
      for (let b = extraStart; b + 4 < extraStart + extraLength; b += 4 + b2(d, b + 2)) {
        if (b2(d, b) === 1) {
          local = b8(d, b + 4 + 8 * (bigOriginal + bigSize));
          break;
        }
      }
    }
    located.push({
      local,
      start: local + 30 + b2(d, local + 26) + b2(d, local + 28),
      crc: b4(d, o + 16),
      flags: b2(d, o + 8),
    });
    o = extraStart + extraLength + b2(d, o + 32);
  }
  return located;
}

export { crc32 };

function skipped(info: UnzipFileInfo): boolean {
  return info.name.endsWith('/') || info.name.startsWith('__MACOSX') || info.originalSize === 0;
}

/**
 * True when two members' headers and data overlap, or two members share
 * theirs: a damaged archive, or one built to inflate the same data many
 * times over (a few kilobytes to a gigabyte), refused before anything is
 * inflated.
 */
function overlaps(members: { local: number; end: number }[]): boolean {
  const sorted = [...members].sort((a, b) => a.local - b.local);
  for (let i = 1; i < sorted.length; ++i) if (sorted[i]!.local < sorted[i - 1]!.end) return true;
  return false;
}

class LimitReached extends Error {}

// Input is fed in slices this large, so one push can produce at most about
// a thousand times as much output (deflate's largest ratio, here 1 MiB)
// before the limit is looked at again; larger slices make fflate grow and
// drop far bigger buffers on every push.
const inputSlice = 1024;

/**
 * Inflates raw deflate data to the stream's end; throws LimitReached once it
 * gives more than `limit` bytes, or fflate's own error for damaged data.
 * Only the declared size is kept: a member that gives more is damaged
 * whatever it holds, so the rest is counted (for the limit) and dropped, and
 * memory stays flat however much it inflates to.
 */
function inflateLimited(
  data: Uint8Array,
  declared: number,
  limit: number,
  allocate: Allocate,
): { bytes: Uint8Array; size: number } {
  const out = allocate(Math.min(declared, limit));
  let size = 0;
  const inflate = new Inflate((chunk) => {
    if (size < out.length) out.set(chunk.subarray(0, out.length - size), size);
    size += chunk.length;
    if (size > limit) throw new LimitReached();
  });
  if (data.length === 0) inflate.push(data, true);
  for (let at = 0; at < data.length; at += inputSlice)
    inflate.push(data.subarray(at, at + inputSlice), at + inputSlice >= data.length);
  return { bytes: size < out.length ? out.subarray(0, size) : out, size };
}

/**
 * Gives the buffer a member's `size` bytes are written into, sized from the
 * archive's header: the engine hands out one in the core, where the member
 * stays as the file's text, so it is neither grown nor copied again.
 */
export type Allocate = (size: number) => Uint8Array;

const newBuffer: Allocate = (size) => new Uint8Array(size);

/**
 * The kept members of an archive, named "<archive>/<last part of path>".
 * Only the first `room` kept members are inflated; the rest are counted.
 * A member whose data does not match its checksum or declared size comes
 * back with `error` set and no bytes, as does an encrypted member. Throws an
 * Error whose message follows "Could not open zip: " when the archive as a
 * whole cannot be read. `drop` counts what the drop's archives inflate, this
 * one's added to it. Each member's bytes go into a buffer from `allocate`.
 */
export function readZip(
  archiveName: string,
  bytes: Uint8Array,
  room = Infinity,
  drop: DropBudget = { inflated: 0 },
  allocate: Allocate = newBuffer,
): ZipContents {
  const listed: UnzipFileInfo[] = [];
  unzipSync(bytes, {
    filter(info) {
      listed.push(info);
      return false;
    },
  });
  // What the archive declares is checked first: a refusal then costs nothing.
  const earlier = drop.inflated;
  const totalTooLarge = earlier > 0 ? dropTooLarge : archiveTooLarge;
  let declaredTotal = earlier;
  let kept = 0;
  for (const info of listed) {
    if (skipped(info)) continue;
    ++kept;
    if (info.originalSize > maxMemberBytes) throw new Error(memberTooLarge);
    declaredTotal += info.originalSize;
    if (declaredTotal > maxArchiveBytes) throw new Error(totalTooLarge);
  }
  if (kept === 0) throw new Error(noFiles);
  const located = locate(bytes);
  const spans = listed.flatMap((info, i) =>
    skipped(info) ? [] : [{ local: located[i]!.local, end: located[i]!.start + info.size }],
  );
  if (overlaps(spans)) throw new Error(overlappingMembers);
  const members: ZipMember[] = [];
  let beyond = 0;
  listed.forEach((info, i) => {
    if (skipped(info)) return;
    if (members.length >= room) {
      ++beyond;
      return;
    }
    const { start, crc, flags } = located[i]!;
    const name = `${archiveName}/${info.name.slice(info.name.lastIndexOf('/') + 1)}`;
    if (flags & 1) {
      members.push({ name, bytes: new Uint8Array(0), error: encryptedMember });
      return;
    }
    const limit = Math.min(maxMemberBytes, maxArchiveBytes - drop.inflated);
    const tooLarge = limit < maxMemberBytes ? totalTooLarge : memberTooLarge;
    let data: Uint8Array;
    let size: number;
    if (info.compression === 0) {
      const stored = bytes.subarray(start, start + info.size);
      size = stored.length;
      if (size > limit) throw new Error(tooLarge);
      data = allocate(size);
      data.set(stored);
    } else if (info.compression === 8) {
      try {
        ({ bytes: data, size } = inflateLimited(
          bytes.subarray(start, start + info.size),
          info.originalSize,
          limit,
          allocate,
        ));
      } catch (error) {
        if (error instanceof LimitReached) throw new Error(tooLarge, { cause: error });
        throw error;
      }
    } else throw new Error(`unknown compression type ${info.compression}`);
    drop.inflated += size;
    if (size !== info.originalSize || crc32(data) !== crc) {
      members.push({ name, bytes: new Uint8Array(0), error: damagedMember });
      return;
    }
    members.push({ name, bytes: data });
  });
  return { members, beyond };
}
