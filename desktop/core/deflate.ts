// Loads the deflate workers' module, the core's compressor alone (a few
// dozen kilobytes beside the core's megabytes), and wraps its functions:
// a piece is copied into the module's input buffer, compressed there, and
// its deflated bytes copied out.

/** The raw shape of the module: what core/zip/wasm/ exports. */
interface DeflateModule {
  HEAPU8: Uint8Array;
  _deflate_input(size: number): number;
  _deflate_piece(size: number, last: number): number;
  _deflate_output(): number;
  _deflate_crc(): number;
}

export interface CompressedPiece {
  /** Raw deflate: ends with a final block when asked, else byte-aligned after an empty stored block. */
  data: Uint8Array;
  /** The CRC-32 of the piece's bytes. */
  crc: number;
}

export interface PieceCompressor {
  compress(bytes: Uint8Array, last: boolean): CompressedPiece;
}

/** Loads this realm's compressor (each worker its own). */
export async function loadDeflate(options?: { wasmBinary?: ArrayBuffer | Uint8Array }): Promise<PieceCompressor> {
  const { default: createDeflate } = await import('./build/quorvial-deflate.mjs');
  const module = (await createDeflate(options ?? {})) as DeflateModule;
  return {
    compress(bytes, last) {
      const input = module._deflate_input(bytes.length) >>> 0;
      // The memory may have grown in the call: its view is taken after.
      module.HEAPU8.set(bytes, input);
      const size = module._deflate_piece(bytes.length, last ? 1 : 0) >>> 0;
      const output = module._deflate_output() >>> 0;
      return { data: module.HEAPU8.slice(output, output + size), crc: module._deflate_crc() >>> 0 };
    },
  };
}
