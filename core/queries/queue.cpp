// The recovery queue's rows: filtered by type, payer and status, searched in
// the row's own (masked) text, in the order of the analysis.
#include <string>

#include "core/engine/records.hpp"
#include "core/queries/indexes.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::queries {

namespace {

// A named string rather than a literal, because status() returns a reference and a temporary made
// from a literal would be gone by the time the caller read it.
const std::string kTodo = "todo";

std::string joinCodes(const std::vector<std::string>& codes) {
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += ' ';
    out += codes[i];
  }
  return out;
}

// The item type a filter asks for: none for "all"; a key the engine does
// not know lists nothing.
struct TypeFilter {
  bool any;
  std::optional<engine::ItemType> type;
  explicit TypeFilter(const std::string& key)
      : any(key == "all"), type(engine::itemTypeFromKey(key)) {}
  bool passes(engine::ItemType t) const { return any || (type && *type == t); }
};

// Type, payer and status must all pass. "open" is a group, not a stored status: it takes
// everything except written_off and recovered, so an item without a decision counts as open. Any
// other value must equal the status exactly.
bool passes(const engine::WorkItem& item, const std::string& status, const QueueFilter& filter,
            const TypeFilter& type) {
  if (!type.passes(item.type)) return false;
  if (filter.payer != "all" && filter.payer != item.payer) return false;
  if (filter.status == "all") return true;
  if (filter.status == "open") return status != "written_off" && status != "recovered";
  return filter.status == status;
}

}  // namespace

bool isWorkStatus(std::string_view status) {
  for (const engine::Label& entry : engine::workStatusLabels)
    if (status == entry.key) return true;
  return false;
}

// Keeps references to the analysis and the Redactor, so both must outlive the index. keys_, and
// shown_ and search_ once filled, run parallel to the items: position i means the same item in
// each.
QueueIndex::QueueIndex(const engine::AnalysisResult& result, privacy::Redactor& redactor)
    : result_(result), redactor_(redactor) {
  keys_.reserve(result.items.size());
  for (const engine::WorkItem& item : result.items) keys_.push_back(engine::workItemKey(item));
  if (redactor.enabled()) {
    shown_.reserve(result.items.size());
    for (const engine::WorkItem& item : result.items)
      shown_.push_back({redactor.itemPcn(item), redactor.patientKeyDisplay(item.patientKey),
                        redactor.itemReason(item)});
  }
}

// An empty shown_ means masking was off at construction or there are no items, so the texts are
// worked out on request. The index is not checked here and must be below the item count.
QueueIndex::Shown QueueIndex::shown(std::size_t i) const {
  if (!shown_.empty()) return shown_[i];
  const engine::WorkItem& item = result_.items[i];
  return {redactor_.itemPcn(item), redactor_.patientKeyDisplay(item.patientKey),
          redactor_.itemReason(item)};
}

// Fills the lines on the first call and returns the same vector afterwards. The patient text is
// not part of a line, so a search does not match on it.
const std::vector<std::string>& QueueIndex::searchLines() const {
  if (!searchBuilt_) {
    search_.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const engine::WorkItem& item = result_.items[i];
      Shown s = shown(i);
      // What the row shows, so a masked row is found by its tokens only.
      search_.push_back(text::toLower(s.identifier + " " + item.procedure + " " +
                                      joinCodes(item.codes) + " " + s.reason));
    }
    // A separate flag marks the work as done, since an empty vector could also mean a queue
    // without items.
    searchBuilt_ = true;
  }
  return search_;
}

// Null means no decision is stored for the item. Otherwise the pointer leads into the caller's map
// and is good only while that entry exists.
const engine::WorkItemState* QueueIndex::state(std::size_t i, const ItemStates& states) const {
  if (states.empty()) return nullptr;
  auto found = states.find(keys_[i]);
  return found == states.end() ? nullptr : &found->second;
}

const std::string& QueueIndex::status(std::size_t i, const ItemStates& states) const {
  const engine::WorkItemState* s = state(i, states);
  return s == nullptr ? kTodo : s->status;
}

// Adds up all items whatever the filter, passing null for those without a decision.
engine::RecoveryTotals QueueIndex::totals(const ItemStates& states) const {
  engine::RecoveryTotals totals;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    engine::addToTotals(totals, result_.items[i], state(i, states));
  return totals;
}

nlohmann::json QueueIndex::page(const QueueFilter& filter, const ItemStates& states,
                                std::size_t offset, std::size_t limit) const {
  const std::string needle = text::toLower(filter.search);
  // A null pointer means no search was asked for, so the lines are not built for a plain listing.
  const std::vector<std::string>* search = needle.empty() ? nullptr : &searchLines();
  nlohmann::json rows = nlohmann::json::array();
  std::size_t total = 0;
  engine::Cents listedRecoverable = 0;
  const TypeFilter type(filter.type);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const engine::WorkItem& item = result_.items[i];
    const std::string& status = this->status(i, states);
    if (!passes(item, status, filter, type) || (search && !containsLowered((*search)[i], needle)))
      continue;
    listedRecoverable += item.recoverable;
    // total holds the number of matches before this one. With offset 50 and limit 25, the matches
    // that find it at 50 to 74 become rows with positions 51 to 75. Later matches are still
    // counted, so total and listedRecoverable cover the whole filtered list, not just the page.
    if (total >= offset && total - offset < limit) {
      Shown s = shown(i);
      nlohmann::json row = item;
      // The conversion from the item brings its raw identifiers along. They are removed here and
      // replaced below by the shown texts, and reason is overwritten for the same cause; without
      // this, unmasked values would reach a masked page.
      row.erase("pcn");
      row.erase("patientKey");
      row["position"] = total + 1;
      row["key"] = keys_[i];
      row["status"] = status;
      row["identifier"] = std::move(s.identifier);
      row["patient"] = std::move(s.patient);
      row["reason"] = std::move(s.reason);
      row["nextStep"] = engine::nextStepAdvice(item);
      rows.push_back(std::move(row));
    }
    ++total;
  }
  // listedRecoverable follows the filter, while recoveryTotals covers the entire queue.
  return {{"total", total},
          {"offset", offset},
          {"rows", std::move(rows)},
          {"listedRecoverable", listedRecoverable},
          {"recoveryTotals", totals(states)}};
}

}  // namespace quorvial::queries
