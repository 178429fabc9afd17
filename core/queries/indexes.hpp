#pragma once
// What the queue and the claims list need of every row, worked out once per
// analysis and Redactor: masked identifiers and the lower-cased search line,
// so a page for a new filter or search is one pass over prepared rows.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/engine/workspace.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"
#include "core/queries/engine_state.hpp"

namespace quorvial::queries {

// The statuses in the order the views list them.
bool isWorkStatus(std::string_view status);

// Keys are worked out at once (every filter needs the statuses); the shown
// text only when masking is on, in item order, so the tokens the queue adds
// are numbered as the queue lists them; search lines at the first search
// or when the engine prepares them ahead.
class QueueIndex {
 public:
  QueueIndex(const engine::AnalysisResult& result, privacy::Redactor& redactor);

  struct Shown {
    std::string identifier;  // as the row shows it
    std::string patient;     // patientKeyDisplay
    std::string reason;      // masked like the identifier
  };

  // The page of the items that pass `filter` under these states.
  nlohmann::json page(const QueueFilter& filter, const ItemStates& states, std::size_t offset,
                      std::size_t limit) const;
  // The state of item `i`, or none.
  const engine::WorkItemState* state(std::size_t i, const ItemStates& states) const;
  // The status of item `i` under these states ("todo" without one).
  const std::string& status(std::size_t i, const ItemStates& states) const;
  engine::RecoveryTotals totals(const ItemStates& states) const;
  const std::string& key(std::size_t i) const { return keys_[i]; }
  Shown shown(std::size_t i) const;
  // Builds the search lines now, so the first search is as fast as the rest.
  void prepareSearch() const { searchLines(); }

 private:
  const std::vector<std::string>& searchLines() const;

  const engine::AnalysisResult& result_;
  privacy::Redactor& redactor_;
  std::vector<std::string> keys_;
  std::vector<Shown> shown_;  // only while masking
  mutable std::vector<std::string> search_;
  mutable bool searchBuilt_ = false;
};

// The claims at once, with the outcomes of an analysis; the search lines at
// the first search or ahead of it. The rows and search lines depend only on
// the scope and the Redactor, so a new analysis of the same scope only
// refreshes the outcomes. The identifiers it shows were all met by the
// Redactor's seed, so asking for them later gives the same tokens.
class ClaimsIndex {
 public:
  ClaimsIndex(const privacy::WorkspaceScope& scope, const engine::AnalysisResult& result,
              privacy::Redactor& redactor);

  // The distinct classes of a claim's lines, in the order they first show.
  struct Outcomes {
    std::array<engine::LineClass, std::size(engine::lineClassLabels)> classes{};
    std::uint8_t count = 0;
    const engine::LineClass* begin() const { return classes.data(); }
    const engine::LineClass* end() const { return classes.data() + count; }
    bool has(engine::LineClass cls) const { return std::find(begin(), end(), cls) != end(); }
    void add(engine::LineClass cls) {
      if (!has(cls)) classes[count++] = cls;
    }
  };

  struct Row {
    const readers::Payment* payment = nullptr;
    const readers::RemitClaim* claim = nullptr;
    Outcomes outcomes;
  };

  // The outcomes of another analysis of the same scope.
  void refresh(const engine::AnalysisResult& result);
  nlohmann::json page(const ClaimsFilter& filter, std::size_t offset, std::size_t limit) const;
  void prepareSearch() const { searchLines(); }

 private:
  const std::vector<std::string>& searchLines() const;

  privacy::Redactor& redactor_;
  std::vector<Row> rows_;
  mutable std::vector<std::string> search_;
  mutable bool searchBuilt_ = false;
};

// True when `haystack` (already lower-cased) holds the lower-cased `needle`.
inline bool containsLowered(std::string_view haystack, std::string_view needle) {
  return needle.empty() || haystack.find(needle) != std::string_view::npos;
}

}  // namespace quorvial::queries
