import type { WorkItemType } from '../../core/types';
import type { BadgeTone } from '../kit/badgeClasses';

export const itemTypeTones: Record<WorkItemType, BadgeTone> = {
  denial: 'bad',
  partial_denial: 'warn',
  underpayment: 'brand',
  downcode: 'brand',
  co45_zero: 'bad',
  ghost_ar: 'warn',
  front_end_reject: 'bad',
  plb: 'neutral',
  cob_followup: 'ok',
};

export function itemTypeTone(type: string): BadgeTone {
  return Object.hasOwn(itemTypeTones, type) ? itemTypeTones[type as WorkItemType] : 'neutral';
}
