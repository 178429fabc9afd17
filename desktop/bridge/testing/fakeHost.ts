// A stand-in for the desktop host behind the shell's transport, faithful to
// what the page relies on: take_incoming empties the queue, each queued file
// can be read once, a refusal answers a non-2xx status with plain text.
import type { IncomingFile, WatchedFolder } from '../bridge';
import { emit, setTransport, type Transport } from '../shell';

export interface FakeCall {
  command: string;
  headers: Record<string, string>;
  json?: unknown;
  bytes?: Uint8Array;
}

export interface FakeHostOptions {
  /** Paths whose read fails (as a file deleted after it was queued would). */
  unreadable?: string[];
  /** Milliseconds each read takes, so overlapping drains would show. */
  readDelay?: number;
  watched?: WatchedFolder;
  /** What the folder dialog answers; null is a cancel. */
  pickedFolder?: string | null;
  /** Folders watch_set accepts; any other is refused. */
  existingFolders?: string[];
  /** Address prefixes open_url admits. */
  allowedUrls?: string[];
}

export interface FakeHost {
  calls: FakeCall[];
  queue: IncomingFile[];
  contents: Map<string, Uint8Array>;
  opened: string[];
  watched: WatchedFolder;
  options: FakeHostOptions;
  /** Queues a file as the host would (it becomes readable once) and sends the event. */
  enqueue(record: IncomingFile, text?: string, notify?: boolean): void;
  commands(): string[];
  uninstall(): void;
}

const encoder = new TextEncoder();

function jsonReply(value: unknown): Response {
  return new Response(JSON.stringify(value ?? null), { headers: { 'content-type': 'application/json' } });
}

function refusal(message: string): Response {
  return new Response(message, { status: 400, headers: { 'content-type': 'text/plain' } });
}

export function installFakeHost(options: FakeHostOptions = {}): FakeHost {
  const allowed = new Set<string>();
  const host: FakeHost = {
    calls: [],
    queue: [],
    contents: new Map(),
    opened: [],
    watched: options.watched ?? null,
    options,
    enqueue(record, text = record.name, notify = false) {
      host.queue.push(record);
      host.contents.set(record.path, encoder.encode(text));
      allowed.add(record.path);
      if (notify) emit('quorvial://incoming', null);
    },
    commands: () => host.calls.map((call) => call.command),
    uninstall: () => setTransport(null),
  };

  const transport: Transport = async (url, init) => {
    const command = decodeURIComponent(url.slice(url.lastIndexOf('/') + 1));
    const headers = { ...(init.headers as Record<string, string>) };
    const call: FakeCall = { command, headers };
    if (init.body instanceof Uint8Array) call.bytes = init.body;
    else if (typeof init.body === 'string') call.json = JSON.parse(init.body);
    host.calls.push(call);
    const args = (call.json ?? {}) as Record<string, unknown>;

    switch (command) {
      case 'take_incoming': {
        const taken = host.queue;
        host.queue = [];
        return jsonReply(taken);
      }
      case 'read_incoming': {
        const path = String(args.path);
        if (options.readDelay) await new Promise((resolve) => setTimeout(resolve, options.readDelay));
        if (!allowed.delete(path)) return refusal('not allowed');
        if (options.unreadable?.includes(path)) return refusal('No such file or directory');
        return new Response(host.contents.get(path) as BodyInit, {
          headers: { 'content-type': 'application/octet-stream' },
        });
      }
      case 'watch_get':
        return jsonReply(host.watched);
      case 'watch_set': {
        const path = args.path as string | null;
        if (path !== null && !(options.existingFolders ?? []).includes(path)) {
          return refusal('Choose an existing folder.');
        }
        host.watched = path;
        return jsonReply(path);
      }
      case 'plugin:dialog|open':
        return jsonReply(args.directory === true ? (options.pickedFolder ?? null) : null);
      case 'save_export':
        if (!call.bytes) return refusal('expected raw binary export payload');
        return jsonReply(null);
      case 'open_files_dialog':
      case 'import_folder_dialog':
        return jsonReply(null);
      case 'plugin:opener|open_url': {
        const target = String(args.url);
        if (!(options.allowedUrls ?? []).some((prefix) => target.startsWith(prefix))) {
          return refusal('This address may not be opened.');
        }
        host.opened.push(target);
        return jsonReply(null);
      }
      default:
        return refusal(`Unknown command ${command}`);
    }
  };
  setTransport(transport);
  return host;
}

/** Lets every pending promise and timer of the bridge run out. */
export async function settle(ms = 0): Promise<void> {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, ms));
}
