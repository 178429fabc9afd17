import { joinClasses, type ClassPart } from './joinClasses';

export type BadgeTone = 'neutral' | 'brand' | 'ok' | 'warn' | 'bad';

export const badgeBase =
  'inline-flex items-center gap-1 rounded-md border px-1.5 py-0.5 text-xs font-medium whitespace-nowrap';

export const badgeTones: Record<BadgeTone, string> = {
  neutral: 'bg-subtle text-muted border-line',
  brand: 'bg-brand-soft text-brand border-transparent',
  ok: 'bg-ok-soft text-ok border-transparent',
  warn: 'bg-warn-soft text-warn border-transparent',
  bad: 'bg-bad-soft text-bad border-transparent',
};

/** A tone outside the list adds no tone classes. */
export function badgeClasses(tone: string = 'neutral', ...extra: ClassPart[]): string {
  const toneClasses = Object.hasOwn(badgeTones, tone) ? badgeTones[tone as BadgeTone] : '';
  return joinClasses(badgeBase, toneClasses, ...extra);
}
