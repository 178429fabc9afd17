// Packages (the workbook, the letter's word-processor file) are zipped here,
// from the parts the core writes, in the core's order, deflated at level 6.
import { deflate, deflateSync, zipSync, type Zippable } from 'fflate';

export interface PackagePart {
  path: string;
  bytes: Uint8Array;
}

export function zipParts(parts: PackagePart[]): Uint8Array {
  const files: Zippable = {};
  // Object keys keep their insertion order (none of these paths is an
  // integer), so the archive lists the parts as given.
  for (const part of parts) files[part.path] = [part.bytes, { level: 6 }];
  return zipSync(files);
}

// Parts from this size on are deflated on worker threads (fflate's own
// threshold for its asynchronous zip); smaller ones cost less than a thread.
const threadedFrom = 160_000;

const crcTable = (() => {
  const table = new Int32Array(256);
  for (let i = 0; i < 256; ++i) {
    let c = i;
    for (let k = 0; k < 8; ++k) c = (c & 1 ? -306674912 : 0) ^ (c >>> 1);
    table[i] = c;
  }
  return table;
})();

function crc32(data: Uint8Array): number {
  let c = -1;
  for (let i = 0; i < data.length; ++i) c = crcTable[(c & 255) ^ data[i]] ^ (c >>> 8);
  return ~c >>> 0;
}

function deflateOnThread(data: Uint8Array): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    try {
      // consume: the part's buffer moves to the thread instead of being copied.
      deflate(data, { level: 6, consume: true }, (error, out) => (error ? reject(error) : resolve(out)));
    } catch {
      // No threads here (a host without nested workers): the same deflate in place.
      resolve(deflateSync(data, { level: 6 }));
    }
  });
}

// The date and time fields of a zip header (local time), as fflate writes them.
function dosTime(date: Date): number {
  return (
    (((date.getFullYear() - 1980) << 25) |
      ((date.getMonth() + 1) << 21) |
      (date.getDate() << 16) |
      (date.getHours() << 11) |
      (date.getMinutes() << 5) |
      (date.getSeconds() >> 1)) >>>
    0
  );
}

// The same archive as zipParts, byte for byte, with the large parts deflated
// at once on worker threads. Deflate at one level gives the same bytes on any
// thread; the entries are laid out in the parts' order, as zipSync lays them.
export async function zipPartsThreaded(parts: PackagePart[]): Promise<Uint8Array> {
  const encoder = new TextEncoder();
  const names = parts.map((part) => encoder.encode(part.path));
  const total = parts.reduce((sum, part) => sum + part.bytes.length, 0);
  // Beyond the plain zip format's limits (zip64) or with names outside ASCII
  // (the UTF-8 flag), the library's own writer.
  const plain =
    total < 0xffff_ffff && parts.length < 0xffff && parts.every((part, i) => names[i].length === part.path.length);
  if (!plain) return zipParts(parts);

  const sizes = parts.map((part) => part.bytes.length);
  const crcs = parts.map((part) => crc32(part.bytes));
  const deflated = await Promise.all(
    parts.map((part) =>
      part.bytes.length >= threadedFrom
        ? deflateOnThread(part.bytes)
        : Promise.resolve(deflateSync(part.bytes, { level: 6 })),
    ),
  );

  const offsets: number[] = [];
  let end = 0;
  for (let i = 0; i < parts.length; ++i) {
    offsets.push(end);
    end += 30 + names[i].length + deflated[i].length;
  }
  const directory = names.reduce((sum, name) => sum + 46 + name.length, 0);
  const out = new Uint8Array(end + directory + 22);
  const view = new DataView(out.buffer);

  const header = (at: number, i: number, central: boolean): number => {
    let b = at;
    view.setUint32(b, central ? 0x02014b50 : 0x04034b50, true);
    b += 4;
    if (central) {
      out[b] = 20; // made by: version 2.0
      b += 2;
    }
    out[b] = 20; // needed: version 2.0
    b += 4; // and no flags
    out[b] = 8; // deflated
    b += 2;
    view.setUint32(b, dosTime(new Date()), true);
    view.setUint32(b + 4, crcs[i], true);
    view.setUint32(b + 8, deflated[i].length, true);
    view.setUint32(b + 12, sizes[i], true);
    view.setUint16(b + 16, names[i].length, true);
    b += 20;
    if (central) {
      view.setUint32(b + 10, offsets[i], true);
      b += 14;
    }
    out.set(names[i], b);
    return b + names[i].length;
  };

  for (let i = 0; i < parts.length; ++i) out.set(deflated[i], header(offsets[i], i, false));
  let b = end;
  for (let i = 0; i < parts.length; ++i) b = header(b, i, true);
  view.setUint32(b, 0x06054b50, true);
  view.setUint16(b + 8, parts.length, true);
  view.setUint16(b + 10, parts.length, true);
  view.setUint32(b + 12, b - end, true);
  view.setUint32(b + 16, end, true);
  return out;
}
