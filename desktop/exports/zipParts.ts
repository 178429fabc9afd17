// Packages (the workbook, the letter's word-processor file) are zipped here,
// from the parts the core writes, in the core's order, deflated at level 6.
import { zipSync, type Zippable } from 'fflate';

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
