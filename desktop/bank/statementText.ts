function bytesOf(file: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read.'));
    reader.readAsArrayBuffer(file);
  });
}

/**
 * A statement file's text: UTF-16 when it begins with that byte-order mark
 * (banks' Windows exports often do), else UTF-8 with U+FFFD for bad bytes
 * and a UTF-8 byte-order mark dropped.
 */
export async function statementText(file: Blob): Promise<string> {
  const bytes = await bytesOf(file);
  const encoding =
    bytes[0] === 0xff && bytes[1] === 0xfe ? 'utf-16le' : bytes[0] === 0xfe && bytes[1] === 0xff ? 'utf-16be' : 'utf-8';
  return new TextDecoder(encoding).decode(bytes);
}
