import type * as bindings from './bindings';

export type CoreFunctionName = {
  [K in keyof typeof bindings]: (typeof bindings)[K] extends (...args: never[]) => unknown ? K : never;
}[keyof typeof bindings];

export interface CoreRequest {
  id: number;
  fn: string;
  args: unknown[];
}

export type CoreResponse =
  { id: number; ok: true; value: unknown } | { id: number; ok: false; error: { name: string; message: string } };
