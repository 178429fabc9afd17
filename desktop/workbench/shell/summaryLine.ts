// The toolbar's line of what is loaded and in scope.
import { formatCount } from '../atoms/count';

export interface SummaryCounts {
  remitFiles: number;
  /** Of the analysis; 0 without one. */
  payments: number;
  claims: number;
  submissionFiles: number;
  submittedClaims: number;
  /** All loaded acknowledgement files (they are not scoped). */
  ackFiles: number;
  parseMs: number | null;
}

const plural = (n: number) => (n === 1 ? '' : 's');

export function summaryLine(c: SummaryCounts): string {
  const n = formatCount;
  let line = `${n(c.remitFiles)} ERA file${plural(c.remitFiles)} · ${n(c.payments)} payments · ${n(c.claims)} claims`;
  if (c.submissionFiles > 0) line += ` · ${n(c.submittedClaims)} submitted`;
  if (c.ackFiles > 0) line += ` · ${n(c.ackFiles)} 277CA/999 ack file${plural(c.ackFiles)}`;
  if (c.parseMs !== null) line += ` · ${n(c.parseMs)} ms`;
  return line;
}
