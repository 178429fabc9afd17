// The workbench over the test engine, for looking at its screens in a
// browser before the real engine answers (`vite` dev server, this page).
import '../../../styles.css';

import { createRoot } from 'react-dom/client';

import { loadCore } from '../../../core/load';
import { createWorkbenchEngine } from '../../../workbench/testing/fakeIntake';
import { Workbench } from '../../../workbench/Workbench';

await loadCore();
createRoot(document.getElementById('root') as HTMLElement).render(
  <Workbench initialDemo={false} engine={createWorkbenchEngine()} bridge={{ kind: 'web' }} />,
);
