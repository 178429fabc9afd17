import { Button } from '../kit/Button';
import { Card } from '../kit/Card';

export interface NoMatchCardProps {
  workspaceName: string;
  tinShown: string;
  firstWorkspaceName: string;
  onSwitchFirst: () => void;
  onAddFiles: () => void;
}

/** Something is loaded, but nothing of it belongs to the active workspace. */
export function NoMatchCard(p: NoMatchCardProps) {
  return (
    <Card data-slot="no-match" className="mx-auto mt-6 max-w-[40rem] p-6 text-center">
      <p className="font-semibold">
        No loaded files match {p.workspaceName} (TIN {p.tinShown})
      </p>
      <p className="mt-2 text-sm text-muted">
        Switch back to another workspace above, drop 835/837 files for this TIN, or enable “Include unassigned (unknown
        TIN)” if you uploaded a PM CSV without a TIN column.
      </p>
      <div className="mt-4 flex flex-wrap justify-center gap-2">
        <Button variant="secondary" size="sm" onClick={p.onSwitchFirst}>
          Switch to {p.firstWorkspaceName}
        </Button>
        <Button size="sm" onClick={p.onAddFiles}>
          + Add files
        </Button>
      </div>
    </Card>
  );
}
