// The raw shape of the WebAssembly module: exactly what the embind bindings
// in core/wasm/ export. Records cross as JSON text; the typed wrappers in
// bindings.ts (and the per-area wrappers beside it) decode them.
//
// Each area adds its own bindings by merging into this interface from its
// own file:
//   declare module './module' { interface CoreModule { analyzeRemits(...): string } }

export interface FormatCentsOptions {
  symbol?: boolean;
  sign?: boolean;
}

export interface CoreModule {
  parseCents(value: string | number | null | undefined): number;
  tryParseCents(value: string | number | null | undefined): number | null;
  formatCents(cents: number, options?: FormatCentsOptions): string;
  parseCsv(text: string): string;
  sniffDelimiter(text: string): string;
  splitSegments(text: string): string;
  detectDelimiters(text: string): string;
}

export interface CoreModuleOptions {
  /** The module's binary, when the caller has it (the single-file build does not need it). */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /**
   * Instantiates the binary in the caller's own way (emscripten's hook): called
   * with the imports, it hands the instance and its module to `receive`. The
   * inlined binary is then never decoded.
   */
  instantiateWasm?: (
    imports: WebAssembly.Imports,
    receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void,
  ) => Record<string, never>;
  print?: (text: string) => void;
  printErr?: (text: string) => void;
}
