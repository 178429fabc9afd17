import './styles.css';

import { CoreStatus } from './app/CoreStatus';
import { bootstrap } from './bridge/bootstrap';
import { loadCore } from './core';

void bootstrap({
  ready: loadCore(),
  render: (initialDemo) => <CoreStatus initialDemo={initialDemo} />,
});
