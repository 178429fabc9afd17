import { useEffect, useState } from 'react';

import type { Engine, TokenKind } from '../engine';

/**
 * The engine Redactor's tokens of some values (value → token), asked again
 * whenever the Redactor is replaced; while masking is off, the values stand
 * as they are and nothing is asked.
 */
export function useTokens(
  engine: Engine,
  kind: TokenKind,
  values: readonly string[],
  masking: boolean,
  redactorVersion: number,
): Map<string, string> {
  const [answer, setAnswer] = useState<{ key: string; tokens: Map<string, string> } | null>(null);
  const wanted = [...new Set(values.filter((v) => v !== ''))];
  const key = `${redactorVersion}|${kind}|${wanted.join('\u0000')}`;

  useEffect(() => {
    if (!masking || wanted.length === 0) return undefined;
    let current = true;
    engine.call('tokens', { kind, values: wanted }, { supersede: `tokens:${kind}` }).then(
      (result) => {
        if (!current) return;
        setAnswer({ key, tokens: new Map(wanted.map((value, i) => [value, result.tokens[i] ?? value])) });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
    // `key` names everything the request depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [engine, masking, key]);

  if (!masking) return new Map();
  // Until the tokens come, nothing unmasked is shown.
  if (answer?.key !== key) return new Map(wanted.map((value) => [value, '…']));
  return answer.tokens;
}
