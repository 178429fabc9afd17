// The page's side of the host's shell: invoke a command, listen to an event,
// open a link, pick a folder. Commands are POSTs to the host's IPC address;
// events arrive through window.__quorvial_emit, which the host calls.
//
// Nothing else in the page talks to the host directly. In plain browsers and
// tests a test transport stands in for the IPC (setTransport).
import { ipcBase } from './config';

/**
 * The shell's own commands the page uses, beside the program's commands. The
 * host grants these by name (and checks the opener's address itself).
 */
export const shellCommands = {
  /** {"url"}: opens a web address in the system browser if the allow-list admits it. */
  openUrl: 'plugin:opener|open_url',
  /** {"directory", "multiple", "title"}: answers once the dialog closes. */
  dialogOpen: 'plugin:dialog|open',
} as const;

/** The name of the global function through which the host delivers events. */
export const emitHook = '__quorvial_emit';

/** Sends one command; the fetch shape, so a test can answer with a Response. */
export type Transport = (url: string, init: RequestInit) => Promise<Response>;

const defaultTransport: Transport = (url, init) => fetch(url, init);
let transport: Transport = defaultTransport;

/** Replaces the IPC (tests, plain browsers); null restores it. */
export function setTransport(next: Transport | null): void {
  transport = next ?? defaultTransport;
}

export type Headers = Record<string, string>;

function isBytes(body: unknown): body is Uint8Array | ArrayBuffer {
  return body instanceof Uint8Array || body instanceof ArrayBuffer;
}

/**
 * Invokes a host command. A JSON body goes as application/json ({} when
 * there are no arguments), bytes as application/octet-stream. The reply is
 * decoded as JSON when the host says so, else returned as bytes. A refusal
 * (any non-2xx answer) rejects with an Error whose message is the host's text.
 */
export async function invoke<T = unknown>(command: string, body?: unknown, headers: Headers = {}): Promise<T> {
  const raw = isBytes(body);
  const init: RequestInit = {
    method: 'POST',
    headers: { 'content-type': raw ? 'application/octet-stream' : 'application/json', ...headers },
    body: raw ? (body as BodyInit) : JSON.stringify(body ?? {}),
  };
  const response = await transport(ipcBase + encodeURIComponent(command), init);
  if (!response.ok) {
    const text = await response.text().catch(() => '');
    throw new Error(text || `The host refused "${command}" (status ${response.status}).`);
  }
  const type = response.headers.get('content-type') ?? '';
  if (type.includes('application/json')) {
    const text = await response.text();
    return (text === '' ? null : JSON.parse(text)) as T;
  }
  return new Uint8Array(await response.arrayBuffer()) as T;
}

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Set<Handler>>();

/** Delivers an event to its listeners; the host reaches this through window.__quorvial_emit. */
export function emit(event: string, payload: unknown = null): void {
  const listeners = handlers.get(event);
  if (!listeners) return;
  for (const handler of [...listeners]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`listener of ${event} failed`, error);
    }
  }
}

/** Listens to a host event; resolves to the function that stops listening. */
export function listen(event: string, handler: Handler): Promise<() => void> {
  let listeners = handlers.get(event);
  if (!listeners) handlers.set(event, (listeners = new Set()));
  // A wrapper per subscription, so the same handler may subscribe twice.
  const entry: Handler = (payload) => handler(payload);
  listeners.add(entry);
  return Promise.resolve(() => {
    handlers.get(event)?.delete(entry);
  });
}

/** Opens a web address in the system browser; the host refuses addresses outside its allow-list. */
export async function openUrl(url: string): Promise<void> {
  await invoke(shellCommands.openUrl, { url });
}

export interface DialogOpenOptions {
  directory: boolean;
  multiple: boolean;
  title: string;
}

/** The host's open dialog: the chosen path (a list with `multiple`), or null when cancelled. */
export async function dialogOpen(options: DialogOpenOptions): Promise<string | string[] | null> {
  const chosen = await invoke<unknown>(shellCommands.dialogOpen, options);
  if (typeof chosen === 'string') return chosen;
  if (Array.isArray(chosen)) return chosen.filter((entry): entry is string => typeof entry === 'string');
  return null;
}

/** The folder dialog for one folder: its path, or null when cancelled. */
export async function pickFolder(title: string): Promise<string | null> {
  const chosen = await dialogOpen({ directory: true, multiple: false, title });
  return typeof chosen === 'string' ? chosen : null;
}

declare global {
  interface Window {
    [emitHook]?: (event: string, payload: unknown) => void;
  }
}

if (typeof window !== 'undefined') window[emitHook] = emit;
