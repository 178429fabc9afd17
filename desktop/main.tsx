import './styles.css';

import { bootstrap } from './bridge/bootstrap';
import { loadCore } from './core';
import { createEngine } from './engine';
import { Workbench } from './workbench/Workbench';

// One engine for the page's life: its worker owns the loaded files.
const engine = createEngine();

void bootstrap({
  ready: loadCore(),
  render: (initialDemo) => <Workbench initialDemo={initialDemo} engine={engine} />,
});
