// One of the deflate workers: loads the compressor module, says it runs
// (and, when the module could not be loaded, why, the pieces then deflated
// with fflate), then deflates the pieces it is sent, one at a time, and
// sends each back with its checksum and the piece's buffer, the buffers
// moved, not copied. When the module fails inside a piece, that piece and
// the rest go to fflate, and the first answer after says why.
import { loadDeflate } from '../core/deflate';
import { deflatePiece, fallingBack, type DeflatedPiece } from './zipStream';

interface PieceRequest {
  id: number;
  bytes: Uint8Array;
}

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<PieceRequest>) => void): void;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

let deflate: (bytes: Uint8Array) => DeflatedPiece = deflatePiece;
// Why the module stopped being used, until an answer has carried it.
let fallback: string | undefined;

scope.addEventListener('message', (event) => {
  const { id, bytes } = event.data;
  try {
    const piece = deflate(bytes);
    const told = fallback;
    fallback = undefined;
    // The piece's own buffer goes back too, for the next piece.
    scope.postMessage({ id, data: piece.data, crc: piece.crc, spare: bytes.buffer, fallback: told }, [
      piece.data.buffer,
      bytes.buffer,
    ]);
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }, []);
  }
});

// Says it runs once it knows how it deflates, so the pool sends it pieces.
loadDeflate().then(
  (compressor) => {
    deflate = fallingBack(
      (bytes) => compressor.compress(bytes, false),
      (reason) => {
        fallback = reason;
      },
    );
    scope.postMessage({ ready: true }, []);
  },
  (error: unknown) => {
    scope.postMessage({ ready: true, fallback: error instanceof Error ? error.message : String(error) }, []);
  },
);
