// Zip fixtures for the reader tests, built in memory.
import { Zip, ZipDeflate, ZipPassThrough } from 'fflate';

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
