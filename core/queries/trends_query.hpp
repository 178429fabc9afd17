#pragma once
// The trends tab's answer over the engine's current analysis and scope.
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/workspace.hpp"
#include "core/queries/engine_state.hpp"

namespace quorvial::queries {

// {rows, snapshot}: the month rows of the scoped payments and the analysis's
// work items merged with the saved snapshots, and the snapshot saving would
// store (savedAt left empty for the page to stamp), or null.
std::string trends(EngineState& state, int analysisId, const ItemStates& states,
                   const std::vector<engine::MonthlySnapshot>& snapshots, std::string_view today);

}  // namespace quorvial::queries
