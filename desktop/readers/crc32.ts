// The zip format's CRC-32, for the archives the page reads and the ones it writes.
// Eight bytes a step through eight tables ("slicing by eight"): a member of
// a couple of hundred megabytes is checked about three times faster than a
// byte at a time.
const crcTables = (() => {
  const t = new Uint32Array(8 * 256);
  for (let i = 0; i < 256; ++i) {
    let c = i;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[i] = c >>> 0;
  }
  for (let i = 0; i < 256; ++i)
    for (let k = 1; k < 8; ++k) t[k * 256 + i] = (t[(k - 1) * 256 + i]! >>> 8) ^ t[t[(k - 1) * 256 + i]! & 0xff]!;
  return t;
})();

/** The zip format's CRC-32 of `data`. */
export function crc32(data: Uint8Array): number {
  const t = crcTables;
  let c = 0xffffffff;
  let i = 0;
  const n = data.length;
  // Bytes up to a four-byte boundary one at a time, then two words a step
  // (the zip format is little-endian, as typed arrays are on every platform
  // the page runs on), then the rest.
  while (i < n && (data.byteOffset + i) % 4 !== 0) c = t[(c ^ data[i++]!) & 0xff]! ^ (c >>> 8);
  const words =
    i < n ? new Uint32Array(data.buffer, data.byteOffset + i, Math.floor((n - i) / 8) * 2) : new Uint32Array(0);
  for (let w = 0; w < words.length; w += 2) {
    const lo = c ^ words[w]!;
    const hi = words[w + 1]!;
    c =
      t[1792 + (lo & 0xff)]! ^
      t[1536 + ((lo >>> 8) & 0xff)]! ^
      t[1280 + ((lo >>> 16) & 0xff)]! ^
      t[1024 + (lo >>> 24)]! ^
      t[768 + (hi & 0xff)]! ^
      t[512 + ((hi >>> 8) & 0xff)]! ^
      t[256 + ((hi >>> 16) & 0xff)]! ^
      t[hi >>> 24]!;
  }
  for (i += words.length * 4; i < n; ++i) c = t[(c ^ data[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
