// A question that a vault or bundle action asks before it replaces the
// user's workspaces: a modal alert with one button per answer. The action
// awaits the answer; Escape, or the asking view going away, answers with
// the question's cancel value, so nothing is replaced without a choice.
import { TriangleAlert } from 'lucide-react';
import { AlertDialog } from 'radix-ui';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';

import { buttonClasses, type ButtonVariant } from '../workbench/kit';

export interface Answer<T extends string> {
  value: T;
  label: string;
  variant: ButtonVariant;
}

export interface Question<T extends string> {
  title: string;
  /** Paragraphs of the question's text. */
  lines: string[];
  /** In the order shown, left to right; the cancel answer comes first. */
  answers: Answer<T>[];
  cancel: T;
}

interface Asked {
  question: Question<string>;
  settle: (answer: string) => void;
}

export type Ask = <T extends string>(question: Question<T>) => Promise<T>;

export interface QuestionAsker {
  ask: Ask;
  /** The dialog, rendered wherever the asking view renders it. */
  dialog: ReactNode;
}

export function useQuestion(slot: string): QuestionAsker {
  const [asked, setAsked] = useState<Asked | null>(null);
  const pending = useRef<Asked | null>(null);

  const answer = useCallback((value: string) => {
    const current = pending.current;
    pending.current = null;
    setAsked(null);
    current?.settle(value);
  }, []);

  const ask = useCallback<Ask>(
    <T extends string>(question: Question<T>) =>
      new Promise<T>((settle) => {
        // A question still open is answered with its cancel first.
        pending.current?.settle(pending.current.question.cancel);
        const next: Asked = { question, settle: (value) => settle(value as T) };
        pending.current = next;
        setAsked(next);
      }),
    [],
  );

  useEffect(
    () => () => {
      const current = pending.current;
      pending.current = null;
      current?.settle(current.question.cancel);
    },
    [],
  );

  const question = asked?.question;
  const dialog = question ? (
    <AlertDialog.Root open onOpenChange={(open) => !open && answer(question.cancel)}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-[60] bg-black/40" />
        <AlertDialog.Content
          data-slot={slot}
          className="fixed top-1/2 left-1/2 z-[70] max-h-[90vh] w-[95vw] max-w-[560px] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-xl border border-line bg-card p-6 text-fg shadow-xl focus:outline-none"
        >
          <AlertDialog.Title className="flex items-center gap-2 text-lg font-semibold">
            <TriangleAlert className="size-5 shrink-0 text-warn" aria-hidden="true" />
            {question.title}
          </AlertDialog.Title>
          <AlertDialog.Description asChild>
            <div className="mt-3 space-y-2 text-sm leading-relaxed text-muted">
              {question.lines.map((line) => (
                <p key={line}>{line}</p>
              ))}
            </div>
          </AlertDialog.Description>
          <div className="mt-6 flex flex-wrap justify-end gap-2">
            {question.answers.map(({ value, label, variant }) =>
              value === question.cancel ? (
                <AlertDialog.Cancel key={value} className={buttonClasses(variant, 'md')}>
                  {label}
                </AlertDialog.Cancel>
              ) : (
                <AlertDialog.Action key={value} className={buttonClasses(variant, 'md')} onClick={() => answer(value)}>
                  {label}
                </AlertDialog.Action>
              ),
            )}
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  ) : null;

  return { ask, dialog };
}
