import { FileSpreadsheet, Scale, ScanSearch, type LucideIcon } from 'lucide-react';

export const landingHighlights: { icon: LucideIcon; title: string; text: string }[] = [
  { icon: Scale, title: 'Tie out every EFT', text: 'BPR02 = ΣCLP04 − ΣPLB, to the penny.' },
  { icon: ScanSearch, title: 'Review flagged items', text: 'Underpayments, downcodes and denials.' },
  { icon: FileSpreadsheet, title: 'Export the evidence', text: '6-tab Excel & CSV, PHI masked on request.' },
];
