// Zip archives as the dispatcher reads them. fflate lists and checks the
// archive (its messages are what the user sees), but its unzipSync returns an
// object keyed by path, which reorders numeric names and merges duplicates;
// so the members are located here, in central-directory order, and each one
// is inflated with fflate's own inflateSync.
import { inflateSync, unzipSync, type UnzipFileInfo } from 'fflate';

export const maxMemberBytes = 200 * 1024 * 1024;
export const maxArchiveBytes = 1024 * 1024 * 1024;

export interface ZipMember {
  name: string;
  bytes: Uint8Array;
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

/** Where each central-directory entry's data begins, in directory order. */
function dataOffsets(d: Uint8Array): number[] {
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
  const offsets: number[] = [];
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
    offsets.push(local + 30 + b2(d, local + 26) + b2(d, local + 28));
    o = extraStart + extraLength + b2(d, o + 32);
  }
  return offsets;
}

function skipped(info: UnzipFileInfo): boolean {
  return info.name.endsWith('/') || info.name.startsWith('__MACOSX') || info.originalSize === 0;
}

/**
 * The kept members of an archive, named "<archive>/<last part of path>".
 * Throws an Error whose message follows "Could not open zip: ".
 */
export function readZip(archiveName: string, bytes: Uint8Array): ZipMember[] {
  const listed: UnzipFileInfo[] = [];
  unzipSync(bytes, {
    filter(info) {
      listed.push(info);
      return false;
    },
  });
  let total = 0;
  for (const info of listed) {
    if (skipped(info)) continue;
    if (info.originalSize > maxMemberBytes) throw new Error('a member would expand to more than 200 MiB');
    total += info.originalSize;
    if (total > maxArchiveBytes) throw new Error('the members would expand to more than 1 GiB');
  }
  const offsets = dataOffsets(bytes);
  const members: ZipMember[] = [];
  listed.forEach((info, i) => {
    if (skipped(info)) return;
    const start = offsets[i]!;
    let data: Uint8Array;
    if (info.compression === 0) data = bytes.slice(start, start + info.size);
    else if (info.compression === 8)
      data = inflateSync(bytes.subarray(start, start + info.size), { out: new Uint8Array(info.originalSize) });
    else throw new Error(`unknown compression type ${info.compression}`);
    if (data.length === 0) return;
    members.push({ name: `${archiveName}/${info.name.slice(info.name.lastIndexOf('/') + 1)}`, bytes: data });
  });
  return members;
}
