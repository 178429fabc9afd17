// Bank deposits as the workbench keeps them: per workspace, handed to the
// payments view as they are. The bank tie-out defines the record; the
// workbench never looks inside one.
export type { BankDeposit } from '../core/types';
