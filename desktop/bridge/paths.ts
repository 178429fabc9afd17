/** "/data/me/ERA" → "…/me/ERA"; a path of two parts or fewer stays as it is. */
export function shortenPath(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== '');
  return parts.length > 2 ? `…/${parts.slice(-2).join('/')}` : path;
}
