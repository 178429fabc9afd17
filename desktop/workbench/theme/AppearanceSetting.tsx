import { useState } from 'react';

import { joinClasses } from '../kit/joinClasses';
import { systemPrefersDark, type ColorScheme } from './colorScheme';
import { useColorScheme } from './useColorScheme';

/** The settings row that picks the colour scheme. */
export function AppearanceSetting() {
  const [scheme, setScheme] = useColorScheme();
  // What the system preferred when the row appeared; it is not followed.
  const [systemDark] = useState(systemPrefersDark);
  const options: { value: ColorScheme; label: string }[] = [
    { value: 'system', label: `System (${systemDark ? 'dark' : 'light'})` },
    { value: 'light', label: 'Light' },
    { value: 'dark', label: 'Dark' },
  ];
  return (
    <div data-slot="appearance-setting" className="flex items-center justify-between gap-4">
      <span data-slot="appearance-label" className="text-sm font-medium">
        Appearance
      </span>
      <div
        role="group"
        aria-label="Color scheme"
        data-slot="appearance-options"
        className="inline-flex gap-1 rounded-lg border border-line bg-card p-0.5"
      >
        {options.map((option) => {
          const current = option.value === scheme;
          return (
            <button
              key={option.value}
              type="button"
              aria-pressed={current}
              data-slot="appearance-option"
              onClick={() => setScheme(option.value)}
              className={joinClasses(
                'h-7 rounded-md px-2.5 text-xs transition focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand',
                current ? 'bg-brand font-medium text-brand-fg' : 'text-muted hover:text-fg',
              )}
            >
              {option.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}
