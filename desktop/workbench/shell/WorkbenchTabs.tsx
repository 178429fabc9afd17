import { Tabs } from 'radix-ui';
import type { KeyboardEvent, ReactNode } from 'react';

import { isTabValue, tabList, type TabValue } from './tabList';

export interface WorkbenchTabsProps {
  activeTab: string;
  onTab: (tab: TabValue) => void;
  openCount: number;
  /** The shown tab's panel; a tab whose view is not there yet has an empty panel. */
  panel: (tab: TabValue) => ReactNode;
}

/** Share of the window one PageUp or PageDown scrolls, as the browser's own paging does. */
const pageStep = 0.875;

/**
 * The tab list moves its focus with the arrows, Home and End; left alone it
 * would also take PageUp and PageDown to the first and last tab, selecting
 * them. Here those keys scroll the page, as they do everywhere else on it.
 */
function scrollPage(event: KeyboardEvent<HTMLButtonElement>) {
  if (event.key !== 'PageDown' && event.key !== 'PageUp') return;
  // With a modifier the tab list lets the key through to the browser.
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  event.preventDefault();
  const view = event.currentTarget.ownerDocument.defaultView;
  view?.scrollBy({ top: (event.key === 'PageDown' ? 1 : -1) * Math.round(view.innerHeight * pageStep) });
}

export function WorkbenchTabs({ activeTab, onTab, openCount, panel }: WorkbenchTabsProps) {
  const tabs = tabList(openCount);
  const value = isTabValue(activeTab) ? activeTab : 'dashboard';
  return (
    <Tabs.Root
      data-slot="tabs"
      value={value}
      onValueChange={(next) => isTabValue(next) && onTab(next)}
      className="flex flex-col"
    >
      <Tabs.List
        aria-label="Workbench views"
        data-slot="tab-list"
        className="flex overflow-x-auto overflow-y-hidden border-b border-line whitespace-nowrap"
      >
        {tabs.map((tab) => (
          // The underline and colour change at once: the next frame, which
          // draws the new panel's data, can be slow to come (in the desktop
          // window a new scrolling table takes a while to paint), and a
          // transition would hold the old tab underlined until then.
          <Tabs.Trigger
            key={tab.value}
            value={tab.value}
            data-slot="tab"
            onKeyDown={scrollPage}
            className="-mb-px shrink-0 border-b-2 border-transparent px-3.5 py-2.5 text-sm text-muted hover:text-fg focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-brand data-[state=active]:border-brand data-[state=active]:font-medium data-[state=active]:text-fg"
          >
            {tab.label}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      {tabs.map((tab) => (
        <Tabs.Content
          key={tab.value}
          value={tab.value}
          data-slot="tab-panel"
          className="pt-5 focus-visible:outline-none"
        >
          {tab.value === value ? panel(tab.value) : null}
        </Tabs.Content>
      ))}
    </Tabs.Root>
  );
}
