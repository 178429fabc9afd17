import { formatCount } from '../atoms/count';

export type TabValue = 'dashboard' | 'queue' | 'claims' | 'payments' | 'baselines' | 'trends' | 'codes' | 'settings';

/** The tabs in their order; the queue's label carries the open item count. */
export function tabList(openCount: number): { value: TabValue; label: string }[] {
  return [
    { value: 'dashboard', label: 'Dashboard' },
    { value: 'queue', label: `Recovery queue (${formatCount(openCount)})` },
    { value: 'claims', label: 'Claims' },
    { value: 'payments', label: 'Payments & bank' },
    { value: 'baselines', label: 'Fee schedules & baselines' },
    { value: 'trends', label: 'Trends' },
    { value: 'codes', label: 'Code library' },
    { value: 'settings', label: 'Settings & vault' },
  ];
}

export function isTabValue(value: string): value is TabValue {
  return tabList(0).some((tab) => tab.value === value);
}
