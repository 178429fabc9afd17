// Bounds on a decrypted vault or bundle. No state the program writes comes
// near them; a damaged or hostile one past them is refused before its JSON
// is parsed (nesting) or brought into shape (workspaces), where it would
// hold the page for many seconds, take gigabytes or overflow the stack.
export const maxStateDepth = 64;
export const maxStateWorkspaces = 1000;

export const stateTooDeep = `The decrypted state is nested more than ${maxStateDepth} levels deep, deeper than any Quorvial vault or bundle, so nothing was restored.`;

export function tooManyWorkspaces(source: 'vault' | 'bundle'): string {
  const holder = source === 'vault' ? 'The vault' : 'This bundle';
  return `${holder} holds more than ${maxStateWorkspaces.toLocaleString('en-US')} workspaces, more than can be restored at once, so nothing was restored.`;
}

/** A refusal of a state past these bounds: its message is for the user as it stands. */
export class StateBoundsError extends Error {}

/** True when JSON text opens more than `limit` arrays and objects inside one another (strings skipped). */
export function nestsDeeperThan(text: string, limit: number): boolean {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c)
        ++i; // a backslash escapes the next character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x7b || c === 0x5b) {
      if (++depth > limit) return true;
    } else if (c === 0x7d || c === 0x5d) {
      --depth;
    }
  }
  return false;
}
