#pragma once
// The client-facing monthly PDF of the current analysis: money and counts,
// the payers, the costliest adjustment codes, the top recovery items.
#include <map>
#include <string>
#include <string_view>

#include "core/engine/analysis.hpp"
#include "core/engine/workspace.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"

namespace quorvial::exports {

// `today` is the report date (UTC, year-month-day); `itemStates` are the
// active workspace's decisions by work-item key.
std::string buildMonthlyReport(std::string_view workspaceName, std::string_view workspaceTin,
                               const privacy::WorkspaceScope& scope,
                               const engine::AnalysisResult& analysis,
                               const std::map<std::string, engine::WorkItemState>& itemStates,
                               privacy::Redactor& redactor, std::string_view today);

}  // namespace quorvial::exports
