/*
 * Pairs remitted service lines with submitted lines, and submitted claims with their 277CA
 * statuses and 999 batch responses, which it then words as a short code and a sentence. Line
 * pairing tries the control number, then code with modifiers, then code alone, then charge, and
 * takes the first free line in order. These rules exist twice, as a scan and as an index, and both
 * must give the same answers, so a change to one belongs in the other. A line once taken is not
 * offered again, so results depend on the order in which remitted lines arrive.
 */
#include "core/engine/matching.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::engine {
namespace {

// Lookups by PCN pass both sides through this, so " ab1 " in a status file meets "AB1" in a claim.
std::string key(std::string_view s) {
  return text::toUpper(text::trim(s));
}

std::string digitsOnly(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

// A missing identifier on either side counts as agreement, so only two present values can rule a
// pair out. Punctuation is ignored: "12-3456789" equals "123456789".
bool sameIdentifier(std::string_view a, std::string_view b) {
  return a.empty() || b.empty() || digitsOnly(a) == digitsOnly(b);
}

// "000012" becomes "12"; a value of zeros alone becomes empty, the same as an empty value.
std::string withoutLeadingZeros(std::string_view s) {
  std::size_t first = s.find_first_not_of('0');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

template <typename Parts>
std::string joined(const Parts& parts, std::string_view separator) {
  std::string out;
  // A flag, not `out.empty()`, decides on the separator, so an empty first item still counts: {"",
  // "B"} with "," gives ",B".
  bool first = true;
  for (const auto& part : parts) {
    if (!first) out += separator;
    out += std::string_view(part);
    first = false;
  }
  return out;
}

// Whether the parts joined with "," spell `text` (without joining them).
template <typename Parts>
bool joinsTo(const Parts& parts, std::string_view text) {
  bool first = true;
  for (const auto& part : parts) {
    if (!first) {
      if (text.empty() || text.front() != ',') return false;
      text.remove_prefix(1);
    }
    const std::string_view p(part);
    if (!text.starts_with(p)) return false;
    text.remove_prefix(p.size());
    first = false;
  }
  // Text left over means a mismatch: {"A", "B"} consumes "A,B" fully but leaves "C" of "A,BC".
  return text.empty();
}

// Whether two code lists joined with "," spell the same text, without
// joining them. Their packed forms are equal exactly when their items are;
// when neither has a comma in it (nor so a comma inside a code), the joins
// differ from the items only in that no item and one empty item both
// join to "".
template <typename ListA, typename ListB>
bool sameJoined(const ListA& a, const ListB& b) {
  const std::string_view packedA = a.packed(), packedB = b.packed();
  if (packedA == packedB) return true;
  // The items {"A,B"} and {"A", "B"} differ when packed yet join to the same text, so a comma on
  // either side calls for the full comparison.
  if (packedA.find(',') != std::string_view::npos || packedB.find(',') != std::string_view::npos)
    return joinsTo(a, joined(b, ","));
  auto joinsEmpty = [](std::string_view packed) {
    // The length 1 is needed: built from the literal alone, the view would stop at the terminator
    // and be empty.
    return packed.empty() || packed == std::string_view("\0", 1);
  };
  return joinsEmpty(packedA) && joinsEmpty(packedB);
}

// The scan, over any record of the lines already used: `isUsed(i)` and `use(i)`.
template <typename IsUsed, typename Use>
const readers::SubmittedLine* scanLines(const readers::SubmittedClaim& claim,
                                        const readers::ServiceLine& line, IsUsed isUsed, Use use) {
  const auto& lines = claim.lines;
  auto take = [&](std::size_t i) {
    use(i);
    return &lines[i];
  };
  // A control number match ignores the date and the code. Without a free line bearing that number,
  // the rules below still apply.
  if (!line.controlNumber.empty()) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (!isUsed(i) && !lines[i].controlNumber.empty() &&
          lines[i].controlNumber == line.controlNumber)
        return take(i);
  }
  // The free lines of the same date (or either without one), in order.
  auto candidate = [&](std::size_t i) {
    return !isUsed(i) && (line.serviceDate.empty() || lines[i].serviceDate.empty() ||
                          lines[i].serviceDate == line.serviceDate);
  };
  // The original code and the original modifiers each fall back on their own, so an original code
  // may be compared together with the line's current modifiers.
  const std::string_view billedCode =
      line.originalProcedure().empty() ? line.procedure : line.originalProcedure();
  const bool original = !line.originalModifiers().empty();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (candidate(i) && lines[i].procedure == billedCode &&
        (original ? sameJoined(lines[i].modifiers, line.originalModifiers())
                  : sameJoined(lines[i].modifiers, line.modifiers)))
      return take(i);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (candidate(i) && lines[i].procedure == billedCode) return take(i);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (candidate(i) && lines[i].charge == line.charge) return take(i);
  return nullptr;
}

}  // namespace

const readers::SubmittedLine* matchSubmittedLine(const readers::SubmittedClaim& claim,
                                                 const readers::ServiceLine& line,
                                                 std::set<std::size_t>& used) {
  return scanLines(
      claim, line, [&](std::size_t i) { return used.count(i) != 0; },
      [&](std::size_t i) { used.insert(i); });
}

const readers::SubmittedLine* matchSubmittedLine(const readers::SubmittedClaim& claim,
                                                 const readers::ServiceLine& line,
                                                 std::uint64_t& used) {
  return scanLines(
      claim, line, [&](std::size_t i) { return (used >> i & 1u) != 0; },
      [&](std::size_t i) { used |= std::uint64_t{1} << i; });
}

namespace {

// The procedure and the modifiers joined with ",", told apart by the length
// of the procedure.
template <typename Modifiers>
std::string codeAndModifiers(std::string_view procedure, const Modifiers& modifiers) {
  // The length stands in for a separator: "99213" with "25" gives "5:9921325", while "9921" with
  // "325" gives "4:9921325".
  std::string out = std::to_string(procedure.size()) + ':' + std::string(procedure);
  bool first = true;
  for (const auto& m : modifiers) {
    if (!first) out += ',';
    out += std::string_view(m);
    first = false;
  }
  return out;
}

// The largest value of the type, so `std::min` in `first` prefers any real position to it.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
const std::string kNoDate;

}  // namespace

// Keeps a reference to the claim, which must outlive the matcher with its lines unchanged. The key
// of a line is stored before `mark` is called, because `mark` reads it.
SubmittedLineMatcher::SubmittedLineMatcher(const readers::SubmittedClaim& claim) : claim_(claim) {
  codeAndModifiersKey_.reserve(claim.lines.size());
  for (std::size_t i = 0; i < claim.lines.size(); ++i) {
    const readers::SubmittedLine& l = claim.lines[i];
    codeAndModifiersKey_.push_back(codeAndModifiers(l.procedure, l.modifiers));
    mark(i, true);
  }
}

void SubmittedLineMatcher::mark(std::size_t i, bool isFree) {
  const readers::SubmittedLine& l = claim_.lines[i];
  auto apply = [&](std::set<std::size_t>& set) {
    if (isFree)
      set.insert(i);
    else
      set.erase(i);
  };
  // Lines without a control number stay out of this index, as an empty number must not pair lines.
  if (!l.controlNumber.empty()) apply(byControl_[l.controlNumber]);
  for (auto [groups, key] : {std::pair{&byCodeAndModifiers_, codeAndModifiersKey_[i]},
                             std::pair{&byCode_, std::string(l.procedure)},
                             std::pair{&byCharge_, std::to_string(l.charge)}}) {
    // Emptied groups stay in the maps, so lookups must test the sets for emptiness as well as find
    // the key.
    Group& g = (*groups)[key];
    apply(g.all);
    apply(g.byDate[l.serviceDate]);
  }
}

void SubmittedLineMatcher::reset() {
  // Only the lines taken since the last reset are put back, which spares rebuilding the index for
  // each remitted claim.
  for (std::size_t i : used_) mark(i, true);
  used_.clear();
}

// The first free line under `key` whose date is empty or `date` (any date
// when `date` is empty).
std::size_t SubmittedLineMatcher::first(const Groups& groups, const std::string& key,
                                        const std::string& date) const {
  auto g = groups.find(key);
  if (g == groups.end()) return kNone;
  if (date.empty()) return g->second.all.empty() ? kNone : *g->second.all.begin();
  // The lower of the two heads keeps the scan's order: with the date at position 4 and an undated
  // line at 2, the answer is 2.
  std::size_t best = kNone;
  for (const std::string* d : {&date, &kNoDate}) {
    auto set = g->second.byDate.find(*d);
    if (set != g->second.byDate.end() && !set->second.empty())
      best = std::min(best, *set->second.begin());
  }
  return best;
}

const readers::SubmittedLine* SubmittedLineMatcher::match(const readers::ServiceLine& line) {
  std::size_t found = kNone;
  if (!line.controlNumber.empty()) {
    auto set = byControl_.find(std::string(std::string_view(line.controlNumber)));
    if (set != byControl_.end() && !set->second.empty()) found = *set->second.begin();
  }
  if (found == kNone) {
    const std::string date(std::string_view(line.serviceDate));
    const std::string_view billedCode = line.originalProcedure().empty()
                                            ? std::string_view(line.procedure)
                                            : std::string_view(line.originalProcedure());
    const auto& billedModifiers =
        line.originalModifiers().empty() ? line.modifiers : line.originalModifiers();
    // The key holds the joined modifiers, so no modifiers and one empty modifier look alike, just
    // as in `sameJoined`.
    found = first(byCodeAndModifiers_, codeAndModifiers(billedCode, billedModifiers), date);
    if (found == kNone) found = first(byCode_, std::string(billedCode), date);
    if (found == kNone) found = first(byCharge_, std::to_string(line.charge), date);
  }
  if (found == kNone) return nullptr;
  // Taken out of every index at once, whichever rule found it, so a later line can't reach it by
  // another key.
  mark(found, false);
  used_.push_back(found);
  return &claim_.lines[found];
}

std::vector<AckMatch> matchAcknowledgements(
    const std::vector<const readers::SubmittedClaim*>& claims,
    const std::vector<const readers::AckFile*>& acks) {
  std::vector<AckMatch> out;
  if (acks.empty()) return out;
  out.reserve(claims.size());

  std::unordered_map<std::string, std::vector<const readers::ClaimAck*>> statusesByPcn;
  std::unordered_map<std::string, const readers::BatchAck*> batches;
  for (const readers::AckFile* ackFile : acks) {
    const readers::AckFile& file = *ackFile;
    for (const readers::ClaimAck& status : file.claims)
      statusesByPcn[key(status.pcn)].push_back(&status);
    for (const readers::BatchAck& batch : file.batches) {
      // Controls "0001" and "000012" give "1|12"; the bar keeps that apart from "11" and "2".
      std::string batchKey =
          withoutLeadingZeros(batch.gsControl) + "|" + withoutLeadingZeros(batch.stControl);
      auto [it, inserted] = batches.emplace(batchKey, &batch);
      // The later response wins, and on equal dates the one read last.
      if (!inserted && batch.ackDate >= it->second->ackDate) it->second = &batch;
    }
  }

  for (const readers::SubmittedClaim* claim : claims) {
    AckMatch match;
    auto hit = statusesByPcn.find(key(claim->pcn));
    if (hit != statusesByPcn.end()) {
      for (const readers::ClaimAck* status : hit->second) {
        if (!sameIdentifier(status->providerTin, claim->billingTin)) continue;
        if (!sameIdentifier(status->providerNpi, claim->billingNpi)) continue;
        // The charge rules a status out only when the status states one and the claim's own is not
        // zero.
        if (status->charge && *status->charge != claim->charge && claim->charge != 0) continue;
        // Kept apart from the status chosen below, so a claim accepted first and rejected later
        // retains its acceptance date.
        if ((status->level == "accepted" || status->level == "received") &&
            !status->statusDate.empty() &&
            (match.firstAcceptedDate.empty() || status->statusDate < match.firstAcceptedDate))
          match.firstAcceptedDate = status->statusDate;
        // The latest status wins. On the same date a rejection replaces the one held; otherwise
        // the first read stays.
        if (match.claim == nullptr || status->statusDate > match.claim->statusDate ||
            (status->statusDate == match.claim->statusDate && status->level == "rejected"))
          match.claim = status;
      }
    }
    // Looked up even when a claim status was found, so a match can carry both.
    if (claim->gsControl && claim->stControl) {
      auto batch = batches.find(withoutLeadingZeros(*claim->gsControl) + "|" +
                                withoutLeadingZeros(*claim->stControl));
      if (batch != batches.end()) match.batch = batch->second;
    }
    out.push_back(std::move(match));
  }
  return out;
}

// A claim status takes precedence over the batch. Category "A3" with code "21" gives
// "277CA-A3:21", and without a code "277CA-A3", with no stray colon.
std::string ackCode(const AckMatch& match) {
  if (match.claim != nullptr) {
    std::vector<std::string> parts;
    if (!match.claim->category.empty()) parts.push_back(match.claim->category);
    if (!match.claim->statusCode.empty()) parts.push_back(match.claim->statusCode);
    return "277CA-" + joined(parts, ":");
  }
  if (match.batch != nullptr) return "999-" + match.batch->result;
  return "999-?";
}

// Meant for a match already known to be a rejection: without a rejected claim status, the wording
// is that of a rejected transaction, whatever the batch result.
std::string ackSentence(const AckMatch& match) {
  if (match.claim != nullptr && match.claim->level == "rejected") {
    const readers::ClaimAck& status = *match.claim;
    std::string who = status.entity == "PR"                              ? "the payer"
                      : (status.entity == "41" || status.entity == "AY") ? "the clearinghouse"
                                                                         : "a front-end edit";
    std::string out = "Rejected by " + who;
    if (!status.statusDate.empty()) out += " on " + status.statusDate;
    out += " (277CA " + status.category + ":" + status.statusCode + ")";
    std::vector<std::string> messages;
    // `rfind` from position 0 tests only the start, so "Also " further into a message doesn't drop
    // it.
    for (const std::string& m : status.messages)
      if (m.rfind("Also ", 0) != 0) messages.push_back(m);
    if (!messages.empty()) out += " \xE2\x80\x94 " + joined(messages, "; ");
    return out;
  }
  std::string out = "837 transaction rejected by the clearinghouse";
  if (match.batch != nullptr) {
    if (!match.batch->ackDate.empty()) out += " on " + match.batch->ackDate;
    out += " (999 " + match.batch->result + ")";
    // Quotes at most the first two errors; the minimum keeps the end iterator within a shorter
    // list.
    std::vector<std::string> errors(
        match.batch->errors.begin(),
        match.batch->errors.begin() + std::min<std::size_t>(2, match.batch->errors.size()));
    if (!errors.empty()) out += " \xE2\x80\x94 " + joined(errors, "; ");
  }
  return out;
}

}  // namespace quorvial::engine
