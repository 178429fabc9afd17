// Tests register their own stand-in views; this takes every one out again.
import { dialogSlots, exportSlots, tabPanels } from '../panels';

export function clearSlots(): void {
  for (const slots of [tabPanels, dialogSlots, exportSlots] as Record<string, unknown>[])
    for (const key of Object.keys(slots)) delete slots[key];
}
