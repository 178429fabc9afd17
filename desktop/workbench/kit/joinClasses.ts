// Class-name joining for the kit and the views: falsy parts drop out, lists
// are flattened, a record contributes each key whose value is true.
export type ClassPart = string | number | false | null | undefined | ClassPart[] | Record<string, boolean | undefined>;

function collect(part: ClassPart, out: string[]): void {
  if (part === false || part === null || part === undefined || part === '') return;
  if (Array.isArray(part)) {
    for (const inner of part) collect(inner, out);
    return;
  }
  if (typeof part === 'object') {
    for (const [key, on] of Object.entries(part)) if (on === true && key !== '') out.push(key);
    return;
  }
  out.push(String(part));
}

export function joinClasses(...parts: ClassPart[]): string {
  const out: string[] = [];
  for (const part of parts) collect(part, out);
  return out.join(' ');
}
