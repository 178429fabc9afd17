// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';

import { emitHook, listen } from './shell';

describe('host events', () => {
  it("reach every listener through the host's hook until each stops listening", async () => {
    const seen: string[] = [];
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const stopA = await listen('quorvial://incoming', (payload) => seen.push(`a:${String(payload)}`));
    await listen('quorvial://incoming', () => {
      throw new Error('broken listener');
    });
    const stopC = await listen('quorvial://incoming', () => seen.push('c'));
    await listen('quorvial://load-demo', () => seen.push('demo'));

    window[emitHook]!('quorvial://incoming', null);
    stopA();
    window[emitHook]!('quorvial://incoming', null);
    stopC();
    window[emitHook]!('quorvial://incoming', null);
    window[emitHook]!('quorvial://unknown', null);

    // A failing listener is logged and does not keep the others from the event.
    expect(seen).toEqual(['a:null', 'c', 'c']);
    expect(log).toHaveBeenCalledTimes(3);
    log.mockRestore();
  });
});
