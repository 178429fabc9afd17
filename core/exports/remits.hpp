#pragma once
// What every writer walks: the scoped remittance files' kept payments in
// file and transaction order, each service line's analysed line, and the
// identifiers as the current redactor shows them.
#include <string>
#include <string_view>
#include <unordered_map>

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
