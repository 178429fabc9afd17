import { Moon, Sun } from 'lucide-react';

import { joinClasses } from '../kit/joinClasses';
import { useColorScheme } from './useColorScheme';
import { usePrefersDark } from './usePrefersDark';

/** The header's light/dark switch; toggling back to the system's own scheme forgets the choice. */
export function ThemeToggle({ className }: { className?: string }) {
  const [scheme, setScheme] = useColorScheme();
  const systemDark = usePrefersDark();
  const dark = scheme === 'dark' || (scheme === 'system' && systemDark);
  const label = dark ? 'Switch to light theme' : 'Switch to dark theme';
  const toggle = () => {
    const opposite = dark ? 'light' : 'dark';
    setScheme(opposite === (systemDark ? 'dark' : 'light') ? 'system' : opposite);
  };
  return (
    <button
      type="button"
      data-slot="theme-toggle"
      aria-label={label}
      title={label}
      onClick={toggle}
      className={joinClasses(
        'inline-flex size-8 items-center justify-center rounded-lg border border-line bg-card text-muted transition hover:bg-subtle hover:text-fg focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand',
        className,
      )}
    >
      {dark ? <Sun aria-hidden="true" className="size-4" /> : <Moon aria-hidden="true" className="size-4" />}
    </button>
  );
}
