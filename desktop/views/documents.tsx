// The per-item and per-claim documents: each button asks the engine for the
// file and saves it under the name the engine gives. A failed export or a
// refused save says so next to the buttons.
import { FileDown, FileText } from 'lucide-react';
import { useState } from 'react';

import { type AnalysisId, type ExportRequest, type QueueRow, useEngine } from '../engine';
import { exportAndSave } from '../exports/saveExport';
import { Button } from '../workbench/kit';

interface DocumentButton {
  label: string;
  title?: string;
  icon: typeof FileText;
  request: () => ExportRequest;
}

function DocumentButtons({ buttons }: { buttons: DocumentButton[] }) {
  const engine = useEngine();
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  const save = (button: DocumentButton) => {
    setFailure(null);
    setBusy(button.label);
    void exportAndSave(engine, button.request()).then((failed) => {
      setFailure(failed);
      setBusy(null);
    });
  };

  return (
    <>
      {buttons.map((button) => {
        const Icon = button.icon;
        return (
          <Button
            key={button.label}
            variant="secondary"
            size="sm"
            title={button.title}
            disabled={busy === button.label}
            onClick={() => save(button)}
          >
            <Icon aria-hidden className="size-4" />
            {button.label}
          </Button>
        );
      })}
      {failure !== null && (
        <p role="alert" data-slot="document-error" className="basis-full text-sm text-bad">
          {failure}
        </p>
      )}
    </>
  );
}

export interface ItemDocumentsProps {
  row: QueueRow;
  analysisId: AnalysisId;
  workspaceName: string;
  tin: string;
}

/** The open queue item's EOB extract (when it has a claim) and its two appeal letters. */
export function ItemDocuments({ row, analysisId, workspaceName, tin }: ItemDocumentsProps) {
  const now = () => new Date().toISOString();
  const appeal = (kind: 'appealPdf' | 'appealDocx') => (): ExportRequest => ({
    kind,
    analysisId,
    now: now(),
    itemId: row.key,
    workspaceName,
    tin,
  });
  const buttons: DocumentButton[] = [];
  const claimId = row.claimId;
  if (claimId !== undefined)
    buttons.push({
      label: 'Single-Claim EOB .pdf',
      title: "Single-patient EOB PDF safe for secondary COB (zero other patients' PHI)",
      icon: FileDown,
      request: () => ({ kind: 'claimExtract', analysisId, now: now(), claimId }),
    });
  buttons.push(
    { label: 'Appeal .docx', icon: FileText, request: appeal('appealDocx') },
    { label: 'Appeal .pdf', icon: FileText, request: appeal('appealPdf') },
  );
  return <DocumentButtons buttons={buttons} />;
}

/** The claim drawer's stand-alone EOB of the open claim. */
export function ClaimExtractButton({ claimId, analysisId }: { claimId: string; analysisId: AnalysisId }) {
  return (
    <div className="flex max-w-sm flex-wrap justify-end gap-2">
      <DocumentButtons
        buttons={[
          {
            label: 'Download EOB PDF (Secondary-Ready)',
            title: "Single-patient EOB PDF safe to send to a secondary payer (zero other patients' PHI)",
            icon: FileDown,
            request: () => ({ kind: 'claimExtract', analysisId, now: new Date().toISOString(), claimId }),
          },
        ]}
      />
    </div>
  );
}
