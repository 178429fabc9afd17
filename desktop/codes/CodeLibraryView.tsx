// The code library tab: every adjustment reason code and remark code the
// program knows, searchable, with the reason codes filtered by action
// category and CORE scenario. The state starts empty each time the tab opens.
import { useMemo, useState } from 'react';

import { controlBase, SearchBox } from '../views/controls';
import { Badge, Card, formatCount } from '../workbench/kit';
import { emptyLibraryFilter, filterLibrary, libraryFooter, remarkCutNote, type LibraryFilter } from './library';
import { codeTables } from './tables';

const selectClasses = `${controlBase} h-10`;

export function CodeLibraryView() {
  const tables = codeTables();
  const [filter, setFilter] = useState<LibraryFilter>(emptyLibraryFilter);
  const result = useMemo(() => filterLibrary(tables, filter), [tables, filter]);
  const note = remarkCutNote(tables, filter, result);
  const change = (patch: Partial<LibraryFilter>) => setFilter((current) => ({ ...current, ...patch }));

  return (
    <div data-slot="code-library" className="space-y-4">
      <div className="flex flex-wrap items-center gap-3">
        <SearchBox
          label="Search a code or keyword"
          placeholder="Search a code or keyword (e.g. 45, 186, N290, authorization)…"
          value={filter.search}
          onChange={(search) => change({ search })}
          className="w-full max-w-[34rem]"
          tall
        />
        <select
          aria-label="Filter by action category"
          value={filter.category}
          onChange={(event) => change({ category: event.target.value })}
          className={selectClasses}
        >
          <option value="all">All categories</option>
          {Object.entries(tables.categoryLabels).map(([key, label]) => (
            <option key={key} value={key}>
              {label}
            </option>
          ))}
        </select>
        <select
          aria-label="Filter by CAQH CORE scenario"
          value={filter.scenario}
          onChange={(event) => change({ scenario: event.target.value })}
          className={selectClasses}
        >
          <option value="all">All CAQH CORE scenarios</option>
          {Object.values(tables.coreScenarios).map((scenario) => (
            <option key={scenario.id} value={scenario.id}>
              {scenario.label}
            </option>
          ))}
        </select>
      </div>

      <div className="grid gap-4 lg:grid-cols-2">
        <Card className="flex max-h-[70vh] flex-col overflow-hidden" data-slot="carc-card">
          <h2 className="border-b border-line px-4 py-3 text-sm font-semibold">
            CARC ({formatCount(result.carc.length)} of {formatCount(tables.carc.length)})
          </h2>
          <ul className="selectable divide-y divide-line overflow-y-auto">
            {result.carc.map((entry) => (
              <li key={entry.code} className="px-4 py-2.5" data-code={entry.code}>
                <div className="flex flex-wrap items-center gap-2">
                  <span className="font-mono font-bold">{entry.code}</span>
                  <Badge>{tables.categoryLabels[entry.category] ?? entry.category}</Badge>
                  {entry.coreScenario && tables.coreScenarios[entry.coreScenario] && (
                    <Badge tone="brand">{tables.coreScenarios[entry.coreScenario]?.label}</Badge>
                  )}
                  <span className="text-xs text-muted">{entry.groups.join('/')}</span>
                </div>
                <div className="mt-1 text-sm">{entry.title}</div>
                <div className="mt-0.5 text-xs text-muted">
                  {entry.action ?? tables.categoryGuidance[entry.category] ?? ''}
                </div>
              </li>
            ))}
          </ul>
        </Card>

        <Card className="flex max-h-[70vh] flex-col overflow-hidden" data-slot="rarc-card">
          <div className="border-b border-line px-4 py-3">
            <h2 className="text-sm font-semibold">
              RARC ({formatCount(result.rarcMatching)} of {formatCount(tables.rarc.length)})
            </h2>
            {note && <p className="mt-1 text-xs text-muted">{note}</p>}
          </div>
          <ul className="selectable divide-y divide-line overflow-y-auto">
            {result.rarcShown.map((entry) => (
              <li key={entry.code} className="px-4 py-2 text-sm" data-code={entry.code}>
                <span className="font-mono font-bold">{entry.code}</span>
                {entry.alert && (
                  <Badge tone="warn" className="ml-2">
                    Alert
                  </Badge>
                )}
                <span> — {entry.text}</span>
              </li>
            ))}
          </ul>
        </Card>
      </div>

      <p className="text-xs text-muted">{libraryFooter(tables)}</p>
    </div>
  );
}
