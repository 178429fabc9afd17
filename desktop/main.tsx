import './styles.css';

import { createEngine, loadPageCore } from './engine';
import type { ReactNode } from 'react';

import type { WorkbenchProps } from './workbench/Workbench';

// One engine for the page's life: its worker owns the loaded files.
const engine = createEngine();

// The workbench's code (the landing page's with it) is its own chunk,
// evaluated in a task of its own while the core loads, not with React's.
let Workbench: ((props: WorkbenchProps) => ReactNode) | null = null;
const workbench = import('./workbench/Workbench').then((module) => {
  Workbench = module.Workbench;
});

// React DOM, the largest script, is evaluated in a task of its own as
// well, not in the one that starts the engine and the core.
void import('./bridge/bootstrap').then(({ bootstrap }) =>
  bootstrap({
    ready: Promise.all([loadPageCore(engine), workbench]),
    render: (initialDemo) => Workbench && <Workbench initialDemo={initialDemo} engine={engine} />,
  }),
);
