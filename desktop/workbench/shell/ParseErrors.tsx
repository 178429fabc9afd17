import { ChevronDown } from 'lucide-react';
import { Collapsible } from 'radix-ui';
import { useState } from 'react';

import { joinClasses } from '../kit/joinClasses';

export interface ParseError {
  name: string;
  message: string;
  /** A note that is no failure (a file already loaded): shown apart, in the quiet colours. */
  info?: true;
  /** The files a line stands for when it counts several; listed when the line is opened. */
  names?: readonly string[];
}

/** A line that counts files: its names open under it. */
function GroupedLine({ line, names }: { line: ParseError; names: readonly string[] }) {
  const [open, setOpen] = useState(false);
  return (
    <Collapsible.Root open={open} onOpenChange={setOpen} data-slot="parse-error">
      <div>
        <b>{line.name}:</b> {line.message}{' '}
        <Collapsible.Trigger
          data-slot="parse-error-names-toggle"
          className="inline-flex items-center gap-0.5 rounded font-medium text-brand underline-offset-2 hover:underline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
        >
          {open ? 'Hide names' : 'Show names'}
          <ChevronDown aria-hidden className={joinClasses('size-3.5 transition-transform', open && 'rotate-180')} />
        </Collapsible.Trigger>
      </div>
      <Collapsible.Content asChild>
        <ul
          data-slot="parse-error-names"
          className="mt-1.5 max-h-48 columns-[16rem] gap-6 overflow-auto font-mono text-xs leading-5"
        >
          {names.map((name, index) => (
            <li key={index} className="truncate" title={name}>
              {name}
            </li>
          ))}
        </ul>
      </Collapsible.Content>
    </Collapsible.Root>
  );
}

function Lines({ lines, slot, className }: { lines: readonly ParseError[]; slot: string; className: string }) {
  if (lines.length === 0) return null;
  return (
    <div data-slot={slot} className={`selectable rounded-xl border px-4 py-3 text-sm ${className}`}>
      {lines.map((line, index) =>
        line.names && line.names.length > 1 ? (
          <GroupedLine key={index} line={line} names={line.names} />
        ) : (
          <div key={index} data-slot="parse-error">
            <b>{line.name}:</b> {line.message}
          </div>
        ),
      )}
    </div>
  );
}

export function ParseErrors({ errors }: { errors: readonly ParseError[] }) {
  const notes = errors.filter((e) => e.info);
  const failures = errors.filter((e) => !e.info);
  return (
    <>
      <Lines lines={failures} slot="parse-errors" className="border-bad/30 bg-bad-soft text-bad" />
      <Lines lines={notes} slot="parse-notes" className="border-line bg-subtle/60 text-muted" />
    </>
  );
}
