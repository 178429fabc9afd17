#pragma once
// What every writer walks: the scoped remittance files' kept payments in
// file and transaction order, and each service line's analysed line.
#include <string_view>
#include <unordered_map>

#include "core/engine/analysis.hpp"
#include "core/privacy/scope.hpp"

namespace quorvial::exports {

// Calls fn(file, payment) for each kept payment of each scoped file, in order.
template <typename Fn>
void forEachPayment(const privacy::WorkspaceScope& scope, Fn&& fn) {
  for (const privacy::ScopedRemit& scoped : scope.remits)
    for (std::size_t position : scoped.payments) fn(*scoped.file, scoped.file->payments[position]);
}

// The analysed lines by line id; a line the analysis did not classify has none.
class AnalysedLines {
 public:
  explicit AnalysedLines(const engine::AnalysisResult& analysis) {
    byId_.reserve(analysis.lines.size());
    for (const engine::AnalysedLine& line : analysis.lines) byId_.emplace(line.id, &line);
  }
  const engine::AnalysedLine* find(std::string_view lineId) const {
    auto it = byId_.find(lineId);
    return it == byId_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const engine::AnalysedLine*> byId_;
};

}  // namespace quorvial::exports
