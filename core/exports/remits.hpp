#pragma once
// What every writer walks: the scoped remittance files' kept payments in
// file and transaction order, each service line's analysed line, and the
// identifiers as the current redactor shows them.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"

namespace quorvial::exports {

// Calls fn(file, payment) for each kept payment of each scoped file, in order.
template <typename Fn>
void forEachPayment(const privacy::WorkspaceScope& scope, Fn&& fn) {
  for (const privacy::ScopedRemit& scoped : scope.remits)
    for (std::size_t position : scoped.payments) fn(*scoped.file, scoped.file->payments[position]);
}

// The analysed lines by line id; a line the analysis did not classify has none.
// A writer asks for the lines in the order the analysis lists them, so the
// one after the last found is tried before the table (where no id is there
// twice: else the table's first one answers, as always).
class AnalysedLines {
 public:
  explicit AnalysedLines(const engine::AnalysisResult& analysis) : lines_(analysis.lines) {
    byId_.reserve(analysis.lines.size());
    for (std::size_t i = 0; i < lines_.size(); ++i)
      unique_ = byId_.emplace(lines_[i].id, i).second && unique_;
  }
  const engine::AnalysedLine* find(std::string_view lineId) const {
    if (unique_ && next_ < lines_.size() && lines_[next_].id == lineId) return &lines_[next_++];
    auto it = byId_.find(lineId);
    if (it == byId_.end()) return nullptr;
    next_ = it->second + 1;
    return &lines_[it->second];
  }

 private:
  const std::vector<engine::AnalysedLine>& lines_;
  std::unordered_map<std::string_view, std::size_t> byId_;
  bool unique_ = true;
  mutable std::size_t next_ = 0;
};

// An identifier as the writers show it. With masking off the token is the
// value itself, so no text is made for it; masked, the token is kept in
// `held` (valid until `held` is next used).
inline std::string_view shownToken(privacy::Redactor& red, privacy::TokenKind kind,
                                   std::string_view value, std::string& held) {
  if (!red.enabled()) return value;
  held = red.token(kind, value);
  return held;
}

// The patient's display name as the redactor gives it ("Last, First", or
// the masked name), put together in `held`.
inline std::string_view shownName(privacy::Redactor& red, std::string_view last,
                                  std::string_view first, std::string& held) {
  if (red.enabled()) {
    held = red.displayName(last, first);
  } else {
    held.assign(last);
    if (!last.empty() && !first.empty()) held += ", ";
    held += first;
  }
  return held;
}

}  // namespace quorvial::exports
