import { X } from 'lucide-react';
import { useMemo, useRef, useState, type FormEvent } from 'react';

import { appendFeeRates, mpfsPrice, mpfsSchedule, readFeeScheduleCsv } from '../core/engine';
import type { FeeRate, MpfsSettings } from '../core/types';
import type { AnalysisHead } from '../engine/protocol';
import { Money } from '../workbench/atoms/Money';
import { Badge, Button, Card, formatCount } from '../workbench/kit';
import {
  emptyRateForm,
  rateFromForm,
  samplePricedCodes,
  settingChoices,
  settingValue,
  withLocality,
  withSetting,
  type RateForm,
  type SettingValue,
} from './feeSchedules';

export interface FeeSchedulesViewProps {
  analysis: AnalysisHead;
  feeSchedule: FeeRate[];
  setFeeSchedule: (rows: FeeRate[]) => void;
  mpfs: MpfsSettings;
  setMpfs: (settings: MpfsSettings) => void;
}

const inputClasses =
  'h-8 min-w-0 rounded-md border border-line bg-bg px-2 text-sm text-fg placeholder:text-muted focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand';
const selectClasses =
  'h-9 w-full rounded-md border border-line bg-bg px-2 text-sm text-fg focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand';
const headCell = 'px-3 py-2 text-left text-xs font-medium uppercase tracking-wide text-muted';

function readText(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read.'));
    reader.readAsText(file);
  });
}

export function FeeSchedulesView({ analysis, feeSchedule, setFeeSchedule, mpfs, setMpfs }: FeeSchedulesViewProps) {
  const [form, setForm] = useState<RateForm>(emptyRateForm);
  const [importMessage, setImportMessage] = useState<string | null>(null);
  const [importNotes, setImportNotes] = useState<string[]>([]);
  const picker = useRef<HTMLInputElement>(null);
  const schedule = useMemo(() => mpfsSchedule(), []);
  const samplePrices = useMemo(() => samplePricedCodes.map((code) => ({ code, cents: mpfsPrice(code, mpfs) })), [mpfs]);
  const skipped = analysis.matchSummary.mpfsSkippedNon2026;

  function addRate(event: FormEvent) {
    event.preventDefault();
    const rate = rateFromForm(form, Date.now());
    if (!rate) return;
    setFeeSchedule(appendFeeRates(feeSchedule, [rate]));
    setForm({ ...form, procedure: '', modifier: '', allowed: '' });
  }

  async function importCsv(file: File | undefined) {
    if (!file) return;
    const { rows, notes } = readFeeScheduleCsv(await readText(file));
    setImportNotes(notes);
    if (rows.length === 0) {
      setImportMessage(notes.length > 0 ? null : 'Could not find CPT and Allowed/Rate columns in that CSV.');
      return;
    }
    setFeeSchedule(appendFeeRates(feeSchedule, rows));
    setImportMessage(`Imported ${formatCount(rows.length)} contracted rates locally (0 bytes uploaded).`);
  }

  const field = (key: keyof RateForm) => ({
    value: form[key],
    onChange: (event: { target: { value: string } }) => setForm({ ...form, [key]: event.target.value }),
  });

  return (
    <div data-slot="fee-schedules-view" className="space-y-6">
      <div className="grid gap-6 lg:grid-cols-2">
        <Card className="flex flex-col gap-4 p-5" data-testid="tier1-card">
          <div className="flex flex-wrap items-start justify-between gap-3">
            <div className="space-y-1.5">
              <Badge tone="ok">Tier 1 · Strongest</Badge>
              <h3 className="text-base font-semibold text-fg">
                Contract fee schedule ({formatCount(feeSchedule.length)})
              </h3>
            </div>
            <Button variant="secondary" size="sm" onClick={() => picker.current?.click()}>
              Import fee CSV
            </Button>
            <input
              ref={picker}
              type="file"
              accept=".csv,.tsv,.txt"
              className="hidden"
              data-testid="fee-csv-input"
              onChange={(event) => {
                const chosen = event.target.files?.[0];
                event.target.value = '';
                void importCsv(chosen);
              }}
            />
          </div>
          {importMessage && <p className="text-sm text-ok">{importMessage}</p>}
          {importNotes.length > 0 && (
            <ul className="space-y-1 text-sm text-warn" data-slot="fee-import-notes">
              {importNotes.map((note, i) => (
                <li key={i}>{note}</li>
              ))}
            </ul>
          )}
          <p className="text-sm text-muted">
            Direct payer contract rate overrides MPFS and historical baselines when payer + CPT matches. Stored only in
            this tab / local vault.
          </p>
          <form className="flex flex-wrap items-center gap-2" onSubmit={addRate}>
            <input
              className={`${inputClasses} w-32 flex-1`}
              placeholder="Payer (or *)"
              aria-label="Payer"
              {...field('payer')}
            />
            <input
              className={`${inputClasses} w-40 font-mono`}
              placeholder="CPT (e.g. 99214)"
              aria-label="CPT"
              {...field('procedure')}
            />
            <input
              className={`${inputClasses} w-16 font-mono`}
              placeholder="Mod"
              aria-label="Modifier"
              {...field('modifier')}
            />
            <input
              className={`${inputClasses} w-28 font-mono`}
              placeholder="Allowed $"
              aria-label="Allowed amount"
              {...field('allowed')}
            />
            <Button type="submit" size="sm">
              Add
            </Button>
          </form>
          {feeSchedule.length > 0 && (
            <div className="max-h-72 overflow-auto rounded-lg border border-line">
              <table className="w-full text-sm">
                <thead className="sticky top-0 bg-subtle">
                  <tr>
                    <th className={headCell}>Payer</th>
                    <th className={headCell}>CPT</th>
                    <th className={`${headCell} text-right`}>Allowed</th>
                    <th className={headCell}>
                      <span className="sr-only">Remove</span>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {feeSchedule.map((rate) => (
                    <tr key={rate.id} className="border-t border-line">
                      <td className="px-3 py-1.5 text-fg">{rate.payerPattern}</td>
                      <td className="px-3 py-1.5 font-mono text-fg">
                        {rate.procedure}
                        {rate.modifier ? `-${rate.modifier}` : ''}
                      </td>
                      <td className="px-3 py-1.5 text-right">
                        <Money cents={rate.allowedCents} />
                      </td>
                      <td className="w-10 px-2 py-1 text-right">
                        <Button
                          variant="ghost"
                          size="sm"
                          className="h-7 w-7 px-0"
                          aria-label="Remove rate"
                          onClick={() => setFeeSchedule(feeSchedule.filter((row) => row.id !== rate.id))}
                        >
                          <X className="h-3.5 w-3.5" aria-hidden />
                        </Button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </Card>

        <Card className="flex flex-col gap-4 p-5" data-testid="tier2-card">
          <div className="flex items-start justify-between gap-3">
            <div className="space-y-1.5">
              <Badge tone="brand">Tier 2 · Medicare Reference</Badge>
              <h3 className="text-base font-semibold text-fg">Medicare MPFS {schedule.version} engine</h3>
              <p className="text-sm text-muted">
                Checks Medicare (MB/MA) allowed amounts via RVU × GPCI × CF, excluding 2% CO-253 sequestration.
              </p>
            </div>
            <label className="flex shrink-0 items-center gap-2 text-sm font-medium text-fg">
              <input
                type="checkbox"
                className="h-4 w-4 accent-[var(--color-brand)]"
                checked={mpfs.enabled}
                onChange={(event) => setMpfs({ ...mpfs, enabled: event.target.checked })}
              />
              Enable
            </label>
          </div>
          <div className="rounded-lg bg-subtle p-3 text-xs leading-relaxed text-muted">
            <strong className="text-fg">Applicable DOS:</strong> {schedule.effectiveFrom} to {schedule.effectiveTo} (CY
            2027+ dates of service are automatically excluded until CY 2027 RVUs/CF are loaded) ·{' '}
            <strong className="text-fg">Setting:</strong> {mpfs.nonFacility ? 'Non-facility' : 'Facility'} ·{' '}
            <strong className="text-fg">Locality:</strong> {mpfs.localityLabel} ·{' '}
            <strong className="text-fg">Source:</strong>{' '}
            <a href={schedule.sourceUrl} target="_blank" rel="noopener noreferrer" className="text-brand underline">
              {schedule.source}
            </a>{' '}
            ({schedule.coverageNote}).
          </div>
          {skipped > 0 && (
            <div className="rounded-lg border border-warn/40 bg-warn-soft p-3 text-sm text-warn" role="status">
              {skipped} Medicare service line(s) had a date of service outside CY 2026 and were skipped to avoid
              applying 2026 MPFS rates to other service years.
            </div>
          )}
          <div className="grid gap-3 sm:grid-cols-2">
            <label className="space-y-1 text-xs font-medium text-muted">
              <span>MAC Locality (GPCI)</span>
              <select
                className={selectClasses}
                value={mpfs.localityLabel}
                onChange={(event) => {
                  const chosen = schedule.localities.find((locality) => locality.label === event.target.value);
                  if (chosen) setMpfs(withLocality(mpfs, chosen));
                }}
              >
                {schedule.localities.map((locality) => (
                  <option key={locality.label} value={locality.label}>
                    {locality.label}
                  </option>
                ))}
              </select>
            </label>
            <label className="space-y-1 text-xs font-medium text-muted">
              <span>Setting &amp; CF (CY 2026)</span>
              <select
                className={selectClasses}
                value={settingValue(mpfs)}
                onChange={(event) => setMpfs(withSetting(mpfs, event.target.value as SettingValue))}
              >
                {settingChoices.map((choice) => (
                  <option key={choice.value} value={choice.value}>
                    {choice.text}
                  </option>
                ))}
              </select>
            </label>
          </div>
          <div className="flex flex-wrap items-baseline gap-x-4 gap-y-1 text-sm" data-testid="sample-prices">
            {samplePrices.map(({ code, cents }) => (
              <span key={code} className="whitespace-nowrap">
                <span className="font-mono text-muted">{code}</span>: <Money cents={cents} />
              </span>
            ))}
            <span className="text-xs text-muted">({formatCount(schedule.rvus.length)} CPTs built-in)</span>
          </div>
        </Card>
      </div>

      <Card className="p-5" data-testid="tier3-card">
        <div className="mb-3 space-y-1.5">
          <Badge>Tier 3 · Historical Anomaly Lead</Badge>
          <h3 className="text-base font-semibold text-fg">Historical ERA statistical baselines</h3>
          <p className="text-sm text-muted">
            Zero-config statistical baselines built from clean paid lines in your files (5+ lines per Payer + CPT +
            modifier). Any line allowed more than 3% and $5 below this number is flagged as a suspected anomaly lead to
            verify against your contract, unless overridden by Tier 1 (contract rate) or Tier 2 (MPFS) above.
          </p>
        </div>
        <div className="max-h-[28rem] overflow-auto rounded-lg border border-line">
          <table className="w-full text-sm">
            <thead className="sticky top-0 bg-subtle">
              <tr>
                <th className={headCell}>Payer</th>
                <th className={headCell}>CPT</th>
                <th className={headCell}>Modifiers</th>
                <th className={`${headCell} text-right`}>Samples</th>
                <th className={`${headCell} text-right`}>Mode</th>
                <th className={`${headCell} text-right`}>Median</th>
                <th className={`${headCell} text-right`}>Baseline used</th>
              </tr>
            </thead>
            <tbody>
              {analysis.baselines.length === 0 ? (
                <tr className="border-t border-line">
                  <td colSpan={7} className="px-3 py-6 text-center text-muted">
                    Not enough history yet — baselines need 5+ paid lines for the same payer and code.
                  </td>
                </tr>
              ) : (
                analysis.baselines.map((baseline) => (
                  <tr key={baseline.key} className="border-t border-line">
                    <td className="px-3 py-1.5 text-fg">{baseline.payer}</td>
                    <td className="px-3 py-1.5 font-mono text-fg">{baseline.procedure}</td>
                    <td className="px-3 py-1.5 font-mono text-muted">{baseline.modifiers || '—'}</td>
                    <td className="px-3 py-1.5 text-right tabular-nums">{baseline.n}</td>
                    <td className="px-3 py-1.5 text-right">
                      <Money cents={baseline.mode} />
                    </td>
                    <td className="px-3 py-1.5 text-right">
                      <Money cents={baseline.median} />
                    </td>
                    <td className="px-3 py-1.5 text-right">
                      <span className="inline-flex items-center gap-2">
                        <Money cents={baseline.baseline} className="font-semibold" />
                        <Badge tone={baseline.method === 'mode' ? 'brand' : 'neutral'}>{baseline.method}</Badge>
                      </span>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </Card>
    </div>
  );
}
