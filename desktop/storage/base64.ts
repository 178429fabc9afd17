// Standard base64 with "=" padding, for byte arrays of any length. A whole
// vault can be tens of megabytes, so both directions work on typed arrays:
// encoding writes the ASCII characters into bytes and decodes them once,
// decoding reads characters through a lookup table.
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = Uint8Array.from(ALPHABET, (c) => c.charCodeAt(0));
const PAD = 61; // "="
const VALUES = new Int16Array(128).fill(-1);
for (let i = 0; i < 64; i++) VALUES[ALPHABET.charCodeAt(i)] = i;

export function bytesToBase64(bytes: Uint8Array): string {
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  const whole = bytes.length - (bytes.length % 3);
  let j = 0;
  for (let i = 0; i < whole; i += 3) {
    const n = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    out[j++] = CODES[n >> 18]!;
    out[j++] = CODES[(n >> 12) & 63]!;
    out[j++] = CODES[(n >> 6) & 63]!;
    out[j++] = CODES[n & 63]!;
  }
  const rest = bytes.length - whole;
  if (rest > 0) {
    const n = (bytes[whole]! << 16) | (rest === 2 ? bytes[whole + 1]! << 8 : 0);
    out[j++] = CODES[n >> 18]!;
    out[j++] = CODES[(n >> 12) & 63]!;
    out[j++] = rest === 2 ? CODES[(n >> 6) & 63]! : PAD;
    out[j] = PAD;
  }
  return new TextDecoder().decode(out);
}

/** Throws on text that is not standard base64 with padding. */
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const length = text.length;
  if (length % 4 !== 0) throw new Error('Not base64: the length is not a multiple of four.');
  const padding = length === 0 ? 0 : text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
  const out = new Uint8Array((length / 4) * 3 - padding);
  let j = 0;
  for (let i = 0; i < length; i += 4) {
    const last = i + 4 === length;
    const a = VALUES[text.charCodeAt(i)] ?? -1;
    const b = VALUES[text.charCodeAt(i + 1)] ?? -1;
    const c = last && padding === 2 ? 0 : (VALUES[text.charCodeAt(i + 2)] ?? -1);
    const d = last && padding >= 1 ? 0 : (VALUES[text.charCodeAt(i + 3)] ?? -1);
    if ((a | b | c | d) < 0) throw new Error('Not base64: a character outside the alphabet.');
    const n = (a << 18) | (b << 12) | (c << 6) | d;
    out[j++] = n >> 16;
    if (j < out.length) out[j++] = (n >> 8) & 255;
    if (j < out.length) out[j++] = n & 255;
  }
  return out;
}
