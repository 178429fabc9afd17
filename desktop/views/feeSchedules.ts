// What the fee schedules tab computes besides drawing: the add form's row,
// ids that stay unique within the workspace, and the setting select's value.
import { tryParseCents } from '../core/bindings';
import type { FeeRate, MpfsSettings } from '../core/types';

export interface RateForm {
  payer: string;
  procedure: string;
  modifier: string;
  allowed: string;
}

export const emptyRateForm: RateForm = { payer: '*', procedure: '', modifier: '', allowed: '' };

/**
 * The contract row the add form describes, or none when the procedure is
 * blank or the amount is not a positive amount. Append it with
 * `appendFeeRates`, which keeps its id unique.
 */
export function rateFromForm(form: RateForm, nowMs: number): FeeRate | null {
  const allowed = tryParseCents(form.allowed);
  const procedure = form.procedure.trim().toUpperCase();
  if (procedure === '' || allowed === null || allowed <= 0) return null;
  const modifier = form.modifier.trim().toUpperCase();
  const rate: FeeRate = {
    id: `fs-${nowMs}`,
    payerPattern: form.payer.trim() || '*',
    procedure,
    allowedCents: allowed,
  };
  if (modifier !== '') rate.modifier = modifier;
  return rate;
}

export type SettingValue = 'nf-std' | 'nf-qpp' | 'fac-std' | 'fac-qpp';

export const settingChoices: { value: SettingValue; text: string }[] = [
  { value: 'nf-std', text: 'Non-facility · $33.4009 (non-QPP)' },
  { value: 'nf-qpp', text: 'Non-facility · $33.5675 (QPP APM)' },
  { value: 'fac-std', text: 'Facility · $33.4009 (non-QPP)' },
  { value: 'fac-qpp', text: 'Facility · $33.5675 (QPP APM)' },
];

export function settingValue(mpfs: Pick<MpfsSettings, 'nonFacility' | 'qpp'>): SettingValue {
  return `${mpfs.nonFacility ? 'nf' : 'fac'}-${mpfs.qpp ? 'qpp' : 'std'}` as SettingValue;
}

/** The settings with the setting and conversion factor of `value`, every other field kept. */
export function withSetting(mpfs: MpfsSettings, value: SettingValue): MpfsSettings {
  return { ...mpfs, nonFacility: value.startsWith('nf-'), qpp: value.endsWith('-qpp') };
}

export interface Locality {
  label: string;
  work: number;
  pe: number;
  mp: number;
}

/** The settings with the locality's label and its three indices, every other field kept. */
export function withLocality(mpfs: MpfsSettings, locality: Locality): MpfsSettings {
  return { ...mpfs, localityLabel: locality.label, workGpci: locality.work, peGpci: locality.pe, mpGpci: locality.mp };
}

export const samplePricedCodes = ['99213', '99214', '99215', '90837', '97110'] as const;
