export interface ScopeNoticeProps {
  workspaceName: string;
  /** The workspace TIN as a payee token. */
  tinShown: string;
  excludedPayments: number;
  excludedSubmissions: number;
  unknownPayments: number;
  unknownSubmissions: number;
  includeUnknownTin: boolean;
  onIncludeUnknownTin: (on: boolean) => void;
}

export function ScopeNotice(p: ScopeNoticeProps) {
  return (
    <div
      data-slot="scope-notice"
      className="flex flex-wrap items-center justify-between gap-x-6 gap-y-2 rounded-xl border border-brand/30 bg-brand-soft px-4 py-2.5 text-sm"
    >
      <p data-slot="scope-text">
        <b>
          Isolated to {p.workspaceName} (TIN {p.tinShown}):
        </b>{' '}
        All tables, 837 matching, bank tie-out, Excel, CSV, PDF &amp; QuickBooks exports include only this client.
        {p.excludedPayments > 0 && ` ${p.excludedPayments} other-TIN payment(s) hidden.`}
        {p.excludedSubmissions > 0 && ` ${p.excludedSubmissions} other-TIN submission(s) hidden.`}
      </p>
      {(p.unknownPayments > 0 || p.unknownSubmissions > 0) && (
        <label data-slot="scope-unknown" className="inline-flex cursor-pointer items-center gap-2 whitespace-nowrap">
          <input
            type="checkbox"
            checked={p.includeUnknownTin}
            onChange={(event) => p.onIncludeUnknownTin(event.target.checked)}
            className="size-4 accent-brand"
          />
          Include unassigned (unknown TIN): {p.unknownPayments} ERA / {p.unknownSubmissions} submitted
        </label>
      )}
    </div>
  );
}
