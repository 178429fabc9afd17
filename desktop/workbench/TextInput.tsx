// A one-line text or password field in the card colour with the brand focus
// ring. Its label is its accessible name and, unless another is given, its
// empty-field hint. Password fields are never offered to the browser's
// password store.
import type { InputHTMLAttributes } from 'react';

import { joinClasses } from './kit';

export const fieldClasses =
  'rounded-lg border border-line bg-card px-3 text-sm text-fg placeholder:text-muted focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand';

export interface TextInputProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
}

export function TextInput({ label, className, type = 'text', placeholder, autoComplete, ...rest }: TextInputProps) {
  return (
    <input
      data-slot="text-input"
      type={type}
      aria-label={label}
      placeholder={placeholder ?? label}
      autoComplete={type === 'password' ? 'off' : autoComplete}
      className={joinClasses(fieldClasses, className ?? 'h-10 w-full')}
      {...rest}
    />
  );
}
