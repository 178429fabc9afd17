import './styles.css';

import { createEngine, loadPageCore } from './engine';
import type { ReactNode } from 'react';

import { nextTask } from './core/nextTask';
import type { Workspace } from './core/types';
import type { WorkbenchProps } from './workbench/Workbench';

// One engine for the page's life: its worker owns the loaded files.
const engine = createEngine();

// The workbench's code (the landing page's with it) is its own chunk,
// evaluated in a task of its own while the core loads, not with React's.
let Workbench: ((props: WorkbenchProps) => ReactNode) | null = null;
const workbench = import('./workbench/Workbench').then((module) => {
  Workbench = module.Workbench;
  return module;
});

// The first workspace is made in a task of its own once the core is in: the
// core's first call on the page's thread readies its code and data, which
// would otherwise lengthen the task that starts the first render.
let startWorkspace: Workspace | undefined;
const ready = Promise.all([loadPageCore(engine), workbench]).then(async ([, module]) => {
  await nextTask();
  try {
    startWorkspace = module.defaultWorkspace();
  } catch {
    // Left to the workbench, which makes it again as it starts and shows
    // its failure there.
  }
});

// React DOM, the largest script, is evaluated in a task of its own as
// well, not in the one that starts the engine and the core; the bootstrap
// runs in the task after its evaluation.
void import('./bridge/bootstrap').then(async ({ bootstrap }) => {
  await nextTask();
  await bootstrap({
    ready,
    render: (initialDemo) =>
      Workbench && <Workbench initialDemo={initialDemo} engine={engine} startWorkspace={startWorkspace} />,
  });
});
