// Typed wrapper of the 835 remittance reader. A file without any 835
// transaction is refused with an X12FatalError.
import { coreModule } from './load';
import type { Parse835Options, RemitFile } from './types';

declare module './module' {
  interface CoreModule {
    parse835(text: string, name: string, options: Parse835Options): string;
  }
}

export function parse835(text: string, name: string, options: Parse835Options): RemitFile {
  return JSON.parse(coreModule().parse835(text, name, options)) as RemitFile;
}
