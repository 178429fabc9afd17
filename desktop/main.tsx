import './styles.css';

import { bootstrap } from './bridge/bootstrap';
import { createEngine, loadPageCore } from './engine';
import { Workbench } from './workbench/Workbench';

// One engine for the page's life: its worker owns the loaded files.
const engine = createEngine();

void bootstrap({
  ready: loadPageCore(engine),
  render: (initialDemo) => <Workbench initialDemo={initialDemo} engine={engine} />,
});
