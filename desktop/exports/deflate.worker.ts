// One of the deflate workers: says it runs, then deflates the pieces it is
// sent, one at a time, and sends each back with its checksum and the
// piece's buffer, the buffers moved, not copied.
import { deflatePiece } from './zipStream';

interface PieceRequest {
  id: number;
  bytes: Uint8Array;
}

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<PieceRequest>) => void): void;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

// Says it runs, so the pool sends it pieces.
scope.postMessage({ ready: true }, []);

scope.addEventListener('message', (event) => {
  const { id, bytes } = event.data;
  try {
    const piece = deflatePiece(bytes);
    // The piece's own buffer goes back too, for the next piece.
    scope.postMessage({ id, data: piece.data, crc: piece.crc, spare: bytes.buffer }, [piece.data.buffer, bytes.buffer]);
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }, []);
  }
});
