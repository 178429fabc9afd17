// Links never navigate the program's window: web addresses go to the
// system browser through the host (which keeps its own allow-list), and
// everything else stays put.
import { webAppOrigin } from './config';

export type OpenUrl = (url: string) => Promise<unknown>;

/** What a click on a link with this address does. */
export type LinkAction = { kind: 'default' } | { kind: 'cancel' } | { kind: 'open'; url: string };

export function linkAction(href: string): LinkAction {
  if (href.startsWith('#') || href.startsWith('blob:') || href.startsWith('data:')) return { kind: 'default' };
  if (href === '' || href === '/') return { kind: 'cancel' };
  // Joined as text, not resolved: "//elsewhere" must stay on the web app's host.
  const url = href.startsWith('/') ? webAppOrigin + href : href;
  return /^https?:\/\//i.test(url) ? { kind: 'open', url } : { kind: 'cancel' };
}

/** Installs the click capture on `doc`; returns the function that removes it. */
export function installLinkCapture(doc: Document, open: OpenUrl): () => void {
  const onClick = (event: MouseEvent) => {
    const target = event.target;
    const start = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
    const link = start?.closest('a[href], area[href]');
    if (!link || link.hasAttribute('download')) return;
    const action = linkAction(link.getAttribute('href') ?? '');
    if (action.kind === 'default') return;
    event.preventDefault();
    if (action.kind === 'open') {
      // The host refuses what its allow-list does not name; nothing to show for that.
      open(action.url).catch(() => undefined);
    }
  };
  doc.addEventListener('click', onClick, true);
  return () => doc.removeEventListener('click', onClick, true);
}
