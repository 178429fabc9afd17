// Bank deposits as the workbench keeps them: per workspace, handed to the
// payments view as they are. The bank tie-out defines the record; the
// workbench never looks inside one.
export type { BankDeposit } from '../core/types';

/** A statement chosen in a workspace: where its deposits go once it has been read. */
export interface DepositTarget {
  workspaceId: string;
  workspaceName: string;
  /** The statement files, as the message of a dropped read names them. */
  fileNames: string[];
}

export function statementDropped(workspaceName: string): string {
  return `Not added: its workspace “${workspaceName}” was removed while the statement was being read.`;
}
