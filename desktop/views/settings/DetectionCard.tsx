// Detection settings of the active workspace, the appearance row and the
// per-payer deadline rules. Every change hands a copy of the settings with
// the one field changed to the workbench.
import { useState } from 'react';

import type { CustomPayerRule, DetectionSettings } from '../../core';
import { AppearanceSetting, Button, Card } from '../../workbench/kit';
import { TextInput } from '../../workbench/TextInput';
import { DayField } from './DayField';

export const newPayerRule = (): CustomPayerRule => ({ pattern: '', appealDays: 180, timelyFilingDays: 90 });

const numberFields = [
  { key: 'ghostDays', label: 'Flag submitted claims as unpaid after (days)', min: 7, max: 365, empty: 30 },
  { key: 'minSamples', label: 'Minimum samples for an underpayment baseline', min: 3, max: 50, empty: 5 },
  { key: 'lookbackDays', label: 'PLB takeback contractual lookback window (days)', min: 90, max: 1460, empty: 365 },
] as const;

/** Deadline rules count days from 0 up to ten years. */
export const RULE_DAYS_MAX = 3650;

const ruleDayFields = [
  { key: 'appealDays', label: 'Appeal' },
  { key: 'timelyFilingDays', label: 'Filing' },
] as const;

export interface DetectionCardProps {
  settings: DetectionSettings;
  setSettings: (settings: DetectionSettings) => void;
}

export function DetectionCard({ settings, setSettings }: DetectionCardProps) {
  const rules = settings.rules;
  const setRules = (next: CustomPayerRule[]) => setSettings({ ...settings, rules: next });
  const setRule = (index: number, change: Partial<CustomPayerRule>) =>
    setRules(rules.map((rule, i) => (i === index ? { ...rule, ...change } : rule)));

  return (
    <Card className="p-5" data-slot="detection-card">
      <h2 className="text-base font-semibold">Detection &amp; appearance settings</h2>
      <div className="mt-4 flex flex-col gap-4">
        <AppearanceSetting />
        {numberFields.map((field) => (
          <DayField
            key={field.key}
            label={field.label}
            value={settings[field.key]}
            min={field.min}
            max={field.max}
            emptyValue={field.empty}
            zeroMeansEmpty
            onChange={(value) => setSettings({ ...settings, [field.key]: value })}
          />
        ))}
      </div>

      <h3 className="mt-6 text-sm font-semibold">Per-payer deadline rules</h3>
      <p className="mt-1 text-xs leading-relaxed text-muted">
        Defaults: Medicare 120 days + 5 mail days (timely filing 365 from DOS), Medicaid 90 / 180, other payers 180 /
        90. Match is a case-insensitive part of the payer name.
      </p>
      <ul className="mt-3 flex flex-col gap-2">
        {rules.map((rule, index) => (
          // Rules have no id; they are edited and removed by position.
          <PayerRuleRow
            key={index}
            rule={rule}
            onChange={(change) => setRule(index, change)}
            onRemove={() => setRules(rules.filter((_, i) => i !== index))}
          />
        ))}
      </ul>
      <Button variant="secondary" size="sm" className="mt-3" onClick={() => setRules([...rules, newPayerRule()])}>
        + Add payer rule
      </Button>
    </Card>
  );
}

interface PayerRuleRowProps {
  rule: CustomPayerRule;
  onChange: (change: Partial<CustomPayerRule>) => void;
  onRemove: () => void;
}

function PayerRuleRow({ rule, onChange, onRemove }: PayerRuleRowProps) {
  // What the day fields refuse is said under the whole row, not in their narrow columns.
  const [errors, setErrors] = useState<Partial<Record<(typeof ruleDayFields)[number]['key'], string>>>({});
  const messages = ruleDayFields.map(({ key }) => errors[key]).filter(Boolean);
  return (
    <li className="flex flex-col gap-1" data-slot="payer-rule">
      <div className="flex flex-wrap items-center gap-2">
        <TextInput
          label="Payer name contains…"
          value={rule.pattern}
          onChange={(event) => onChange({ pattern: event.target.value })}
          className="h-9 min-w-40 flex-1"
        />
        {ruleDayFields.map(({ key, label }) => (
          <label key={key} className="flex items-center gap-1.5 text-xs text-muted">
            {label}
            <DayField
              label={label}
              visibleLabel={false}
              value={rule[key]}
              min={0}
              max={RULE_DAYS_MAX}
              emptyValue={0}
              onChange={(value) => onChange({ [key]: value })}
              onErrorChange={(error) => setErrors((current) => ({ ...current, [key]: error ?? undefined }))}
              className="w-24"
            />
          </label>
        ))}
        <Button
          variant="ghost"
          size="sm"
          aria-label="Remove rule"
          title="Remove rule"
          className="h-9 px-2 text-muted"
          onClick={onRemove}
        >
          ✕
        </Button>
      </div>
      {messages.map((text) => (
        <p key={text} className="text-xs text-bad">
          {text}
        </p>
      ))}
    </li>
  );
}
