/*
 * Turns the page's requests into JSON text while keeping loaded files, one scope, one analysis and
 * one Redactor alive between calls. File bytes are read into records held by the store under a
 * handle, analyze turns handles into a scope and a result, and the view methods then answer from
 * indexes built on first use. Each view call names an analysis id, and one that is not the current
 * id is refused, so analyze has to run before the lists can be asked for. The indexes depend on
 * the current Redactor and analysis, so whatever replaces one of these also resets or refreshes
 * the indexes built on it.
 */
#include "core/queries/engine_state.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/engine/json_read.hpp"
#include "core/engine/records.hpp"
#include "core/privacy/redactor.hpp"
#include "core/queries/indexes.hpp"
#include "core/queries/summaries.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"

namespace quorvial::queries {

namespace {

std::string dump(const nlohmann::json& j) {
  return readers::dumpJson(j);
}

// Two requests share a scope only when this text is equal. Remits 1 and 2, submission 3, tin "12",
// no unknown tins and workspace "w1" give "1,2,|3,|12|0|w1", followed by one "|file=ws" for each
// assignment. Handle order counts, because token numbers follow the order of the files. Acks and
// analysis options are left out: they go to the analysis, not to makeScope, so changing them keeps
// the scope.
std::string scopeKeyOf(const AnalyzeRequest& r) {
  std::string key;
  for (int h : r.remits) key += std::to_string(h) + ',';
  key += '|';
  for (int h : r.submissions) key += std::to_string(h) + ',';
  key += '|' + r.tin + '|' + (r.scope.includeUnknownTin ? "1" : "0") + '|' + r.scope.activeWsId;
  for (const auto& [file, ws] : r.scope.assignedFileWs) key += '|' + file + '=' + ws;
  return key;
}

}  // namespace

// Defined here rather than in the header because the unique_ptr members point to classes the
// header only declares, and destroying them needs the full types from indexes.hpp.
EngineState::EngineState() = default;
EngineState::~EngineState() = default;

void EngineState::dropIndexes() {
  queue_.reset();
  claims_.reset();
}

// Without `once` nothing is compared and `digest` stays empty, so the same bytes can be loaded
// twice. With it, `digest` is filled even when no match is found, and keep later stores the new
// file under it.
std::optional<std::string> EngineState::alreadyLoaded(std::string_view name, std::string_view bytes,
                                                      bool once, std::string& digest) const {
  if (!once) return std::nullopt;
  digest = readers::contentDigest(bytes);
  auto kept = keptByDigest_.find(digest);
  if (kept == keptByDigest_.end()) return std::nullopt;
  return dump({{"type", "info"},
               {"name", name},
               {"message", readers::kAlreadyLoadedPrefix + kept->second.name}});
}

std::string EngineState::ingestFile(std::string_view name, std::string_view bytes,
                                    std::int64_t& counter, bool once) {
  std::string digest;
  if (auto reply = alreadyLoaded(name, bytes, once, digest)) return std::move(*reply);
  return keep(readers::readFileRecord(name, bytes, counter), name, std::move(digest), once);
}

std::string EngineState::ingestTakenFile(std::string_view name, std::string&& bytes,
                                         std::int64_t& counter, bool once) {
  std::string digest;
  // The digest has to be taken before the next statement gives the bytes away to the reader.
  if (auto reply = alreadyLoaded(name, bytes, once, digest)) return std::move(*reply);
  return keep(readers::readTakenFileRecord(name, std::move(bytes), counter), name,
              std::move(digest), once);
}

// Numbers start at 1, and neither dropHeld nor clear sets the count back, so an old number cannot
// reach a newer buffer. The reference stays good while other buffers are added, since a std::map
// does not move its elements; it ends when the buffer is read or dropped.
std::string& EngineState::holdBytes(std::size_t size, int& held) {
  held = ++lastHeld_;
  std::string& bytes = held_[held];
  bytes.resize(size);
  return bytes;
}

std::string EngineState::ingestHeld(std::string_view name, int held, std::int64_t& counter,
                                    bool once) {
  auto found = held_.find(held);
  if (found == held_.end()) throw std::invalid_argument("No file bytes are held under that number");
  // The buffer leaves the map before it is read, so its number is spent even if the reading fails,
  // and a second call with it throws.
  std::string bytes = std::move(found->second);
  held_.erase(found);
  return ingestTakenFile(name, std::move(bytes), counter, once);
}

void EngineState::dropHeld() {
  held_.clear();
}

std::string EngineState::keep(readers::ReadRecord record, std::string_view name, std::string digest,
                              bool once) {
  using Type = readers::ReadRecord::Type;
  // A read file's entry is written as text, its keys in the order the tree
  // form would put them ("file" before "type").
  std::string entry;
  // Stays 0 for CSV rows and errors, which put nothing in the store; the digest step at the end
  // relies on that.
  int handle = 0;
  switch (record.type) {
    case Type::remit:
      handle = store_.addRemit(std::move(*record.remit));
      entry = "{\"file\":";
      // Summarised from the stored record, because the one in `record` has just been moved from.
      appendRemitSummary(entry, handle, store_.remit(handle));
      entry += ",\"type\":\"835\"}";
      break;
    case Type::submission:
      handle = store_.addSubmission(std::move(*record.submission));
      entry = "{\"file\":";
      appendSubmissionSummary(entry, handle, store_.submission(handle));
      entry += ",\"type\":\"837\"}";
      break;
    case Type::ack:
      handle = store_.addAck(std::move(*record.ack));
      entry = "{\"file\":";
      appendAckSummary(entry, handle, store_.ack(handle));
      entry += ",\"type\":\"ack\"}";
      break;
    case Type::csv: {
      // Raw rows are only sent back, not kept: they get a handle once confirmCsv receives them
      // together with a column mapping.
      nlohmann::json rows{{"type", "csv"}, {"name", record.name}, {"rows", record.rows}};
      if (!record.warnings.empty()) rows["warnings"] = record.warnings;
      entry = dump(rows);
      break;
    }
    case Type::error:
      entry = dump(readers::errorEntry(record.name, record.message));
      break;
  }
  // Remits, submissions and acks are remembered; CSV rows and errors are not, so the same bytes
  // can be tried again. The name is copied because the view belongs to the caller.
  if (once && handle != 0)
    keptByDigest_.emplace(std::move(digest), KeptFile{handle, std::string(name)});
  return entry;
}

std::string EngineState::confirmCsv(const readers::CsvRows& rows,
                                    const readers::ColumnMapping& mapping, const std::string& name,
                                    std::optional<std::string> fileId) {
  // Without a given id the first file becomes "csv1", the next "csv2". A given id does not advance
  // the counter, and clear does not reset it, so generated ids do not start over.
  std::string id = fileId ? *fileId : "csv" + std::to_string(++csvCounter_);
  int handle = store_.addSubmission(readers::buildCsvClaims(rows, mapping, name, id));
  std::string summary;
  appendSubmissionSummary(summary, handle, store_.submission(handle));
  return summary;
}

// The digests go along with the files, so a forgotten file can be loaded again with `once` instead
// of being answered as already loaded. The current scope and analysis are left in place here;
// analyze checks the handles when it is next called.
void EngineState::forget(const std::vector<int>& handles) {
  const std::set<int> gone(handles.begin(), handles.end());
  for (auto it = keptByDigest_.begin(); it != keptByDigest_.end();)
    it = gone.count(it->second.handle) != 0 ? keptByDigest_.erase(it) : std::next(it);
  for (int handle : handles) store_.removeFile(handle);
}

// The masking choice survives, so the next Redactor is made with the same setting. The analysis id
// moves on instead of returning to 0, which keeps ids from before the clear from matching a later
// analysis.
void EngineState::clear() {
  held_.clear();
  keptByDigest_.clear();
  store_.clear();
  scopeHandle_ = 0;
  scopeKey_.clear();
  handleOf_.clear();
  hasAnalysis_ = false;
  ++analysisId_;  // any id the page still holds is stale now
  redactorHandle_ = 0;
  dropIndexes();
}

// Made on first need, where handle 0 means there is none. It is seeded only if a scope exists at
// that moment, so analyze has to set the new scope before calling this. Code that zeroes the
// handle must also drop the indexes, because they were built with the old Redactor.
privacy::Redactor& EngineState::redactor() {
  if (redactorHandle_ == 0) {
    redactorHandle_ = store_.newRedactor(masking_);
    if (scopeHandle_ != 0) store_.redactor(redactorHandle_).seed(store_.scope(scopeHandle_));
  }
  return store_.redactor(redactorHandle_);
}

const privacy::WorkspaceScope* EngineState::scope() const {
  return scopeHandle_ == 0 ? nullptr : &store_.scope(scopeHandle_);
}

// Checks the handles, reuses or replaces the scope, then runs the analysis under a new id. The
// scope summary is answered even when there is nothing to analyse.
std::string EngineState::analyze(const AnalyzeRequest& request) {
  // A forgotten file is refused even when the scope that holds it would
  // otherwise be reused.
  for (int h : request.remits) store_.remit(h);
  for (int h : request.submissions) store_.submission(h);
  // Acks are not part of the scope key, but their handles are checked along with the others before
  // any state changes.
  for (int h : request.acks) store_.ack(h);
  const std::string key = scopeKeyOf(request);
  if (scopeHandle_ == 0 || key != scopeKey_) {
    // The new scope is made before the old one is released, so if makeScope throws, the previous
    // scope, key and analysis are all still in place.
    int made = store_.makeScope(request.remits, request.submissions, request.tin, request.scope);
    if (scopeHandle_ != 0) store_.releaseScope(scopeHandle_);
    scopeHandle_ = made;
    scopeKey_ = key;
    // A new scope means a new Redactor seeded with it: token numbers follow
    // the order of the scoped files.
    redactorHandle_ = 0;
    claims_.reset();
  }
  // The claims list's rows and search lines hold for the scope and its
  // Redactor; only the queue is the analysis's own.
  queue_.reset();
  // The id advances and the flag drops before the analysis runs. If analysis 4 was current and
  // this run throws or finds an empty scope, a request for 4 is refused as stale and so is one for
  // 5.
  ++analysisId_;
  hasAnalysis_ = false;
  const privacy::WorkspaceScope& s = store_.scope(scopeHandle_);
  redactor();

  // The scope points to file records while the page knows handles, so this maps one to the other
  // by address. It is refilled on each call, since an address means something only while its file
  // is stored.
  handleOf_.clear();
  for (int h : request.remits) handleOf_[&store_.remit(h)] = h;
  for (int h : request.submissions) handleOf_[&store_.submission(h)] = h;
  nlohmann::json summary = {{"remits", nlohmann::json::array()},
                            {"submissions", nlohmann::json::array()}};
  long long payments = 0, claims = 0, submitted = 0;
  // Only the payments the scope kept are counted. A file of five payments whose entry lists 0 and
  // 3 reports a "kept" of 2, and only those two payments add their claims.
  for (const privacy::ScopedRemit& r : s.remits) {
    summary["remits"].push_back(
        {{"handle", handleOf_[r.file]}, {"fileId", r.file->id}, {"kept", r.payments.size()}});
    payments += static_cast<long long>(r.payments.size());
    for (std::size_t p : r.payments)
      claims += static_cast<long long>(r.file->payments[p].claims.size());
  }
  for (const privacy::ScopedSubmission& sub : s.subs) {
    summary["submissions"].push_back(
        {{"handle", handleOf_[sub.file]}, {"fileId", sub.file->id}, {"kept", sub.claims.size()}});
    submitted += static_cast<long long>(sub.claims.size());
  }
  summary["remitFiles"] = s.remits.size();
  summary["payments"] = payments;
  summary["claims"] = claims;
  summary["submissionFiles"] = s.subs.size();
  summary["submittedClaims"] = submitted;
  summary["excludedRemitPayments"] = s.excludedRemitPayments;
  summary["excludedSubmissions"] = s.excludedSubmissions;
  summary["unknownTinPayments"] = s.unknownTinPayments;
  summary["unknownTinSubmissions"] = s.unknownTinSubmissions;

  nlohmann::json reply = {{"scope", std::move(summary)}, {"analysis", nullptr}};
  // The page gets a null analysis and no id here, and hasAnalysis_ stays false, so the list views
  // refuse until a later call has files in scope.
  if (s.remits.empty() && s.subs.empty()) return dump(reply);

  const engine::AnalysisResult& result =
      store_.analyzeScope(scopeHandle_, request.options, request.acks);
  hasAnalysis_ = true;

  // The item type's enum value is the index into both arrays and into itemTypeLabels, so the label
  // table must keep the enum's order. Two items of type 2 worth 500 and 250 give typeCounts[2] = 2
  // and typeRecoverable[2] = 750; a type without items is still listed, with zeros.
  constexpr std::size_t kTypes = std::size(engine::itemTypeLabels);
  long long typeCounts[kTypes] = {};
  engine::Cents typeRecoverable[kTypes] = {};
  for (const engine::WorkItem& item : result.items) {
    ++typeCounts[static_cast<std::size_t>(item.type)];
    typeRecoverable[static_cast<std::size_t>(item.type)] += item.recoverable;
  }
  nlohmann::json byType = nlohmann::json::array();
  for (std::size_t t = 0; t < kTypes; ++t)
    byType.push_back({{"type", engine::itemTypeLabels[t].key},
                      {"count", typeCounts[t]},
                      {"recoverable", typeRecoverable[t]}});
  // Each payer once, in code-point order of the UTF-8 bytes.
  std::vector<std::string_view> payers;
  {
    std::unordered_set<std::string_view> seen;
    // Starts empty, which would equal an empty payer name on the first item; the payers.empty()
    // test below keeps that item from being skipped. For payers A, A, B, A the second is passed
    // over without a lookup, the last is caught by `seen`, and the list is A, B.
    std::string_view last;
    for (const engine::WorkItem& item : result.items) {
      // Items of one payer mostly come together.
      if (!payers.empty() && item.payer == last) continue;
      last = item.payer;
      if (seen.insert(last).second) payers.push_back(last);
    }
    std::sort(payers.begin(), payers.end());
  }
  nlohmann::json payerList = nlohmann::json::array();
  for (std::string_view payer : payers) payerList.push_back(std::string(payer));
  // Issues of payments the scope left out are not counted, in line with the payment and claim
  // figures above.
  long long warnings = 0;
  for (const privacy::ScopedRemit& r : s.remits)
    for (std::size_t p : r.payments)
      warnings += static_cast<long long>(r.file->payments[p].issues.size());

  reply["analysis"] = {{"analysisId", analysisId_},
                       {"summary", result.summary},
                       {"matchSummary", result.matchSummary},
                       {"payers", result.payers},
                       {"systemicPatterns", result.systemicPatterns},
                       {"promptPayCandidates", result.promptPayCandidates},
                       {"matchedSubmissions", result.matchedSubmissions},
                       {"unmatchedRemitClaims", result.unmatchedRemitClaims},
                       {"baselines", result.baselines},
                       {"itemCount", result.items.size()},
                       {"lineCount", result.lines.size()},
                       {"itemsByType", std::move(byType)},
                       {"itemPayers", std::move(payerList)},
                       {"paymentWarnings", warnings}};
  return dump(reply);
}

// The early return also asks for an existing Redactor, so the first call makes one even when it
// repeats the default. The indexes go because their search lines contain names and tokens as the
// old setting wrote them. The analysis and its id stay valid.
void EngineState::setMasking(bool enabled) {
  if (enabled == masking_ && redactorHandle_ != 0) return;
  masking_ = enabled;
  redactorHandle_ = 0;
  dropIndexes();
  redactor();
}

// Answers one token per value, in the given order and with repeats kept, from the same Redactor as
// the lists, so the tokens agree with those shown there.
std::vector<std::string> EngineState::tokens(std::string_view kind,
                                             const std::vector<std::string>& values) {
  privacy::TokenKind k = privacy::tokenKindFromName(kind);
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const std::string& v : values) out.push_back(redactor().token(k, v));
  return out;
}

// The gate for the views: an id passes only if it is the latest and its analysis finished. After
// analysis 5 has run, asking for 4 throws StaleAnalysisError.
const engine::AnalysisResult& EngineState::analysis(int analysisId) const {
  if (!hasAnalysis_ || analysisId != analysisId_) throw StaleAnalysisError();
  return store_.lastAnalysis();
}

// The id is checked before the index is used, so a stale request throws even when a queue is
// already built. No id is stored beside queue_, because analyze resets it each time.
const QueueIndex& EngineState::queueIndex(int analysisId) {
  const engine::AnalysisResult& result = analysis(analysisId);
  if (!queue_) queue_ = std::make_unique<QueueIndex>(result, redactor());
  return *queue_;
}

const ClaimsIndex& EngineState::claimsIndex(int analysisId) {
  const engine::AnalysisResult& result = analysis(analysisId);
  if (!claims_) {
    // The scope cannot be null here: hasAnalysis_ becomes true only after analyze has set a scope,
    // and clear resets both.
    claims_ = std::make_unique<ClaimsIndex>(*scope(), result, redactor());
  } else if (claimsAnalysis_ != analysisId) {
    // The same scope was analysed again, say as 5 after 4. Rows and search lines still hold, so
    // only the outcomes are replaced.
    claims_->refresh(result);
  }
  claimsAnalysis_ = analysisId;
  return *claims_;
}

// Answers false for a stale id where the page methods would throw, so work prepared ahead of need
// can simply be abandoned.
bool EngineState::prepareViews(int analysisId) {
  if (!hasAnalysis_ || analysisId != analysisId_) return false;
  queueIndex(analysisId);
  claimsIndex(analysisId);
  return true;
}

// A list name other than these two builds nothing and still answers true.
bool EngineState::prepareSearch(int analysisId, std::string_view list) {
  if (!hasAnalysis_ || analysisId != analysisId_) return false;
  if (list == "queue") queueIndex(analysisId).prepareSearch();
  if (list == "claims") claimsIndex(analysisId).prepareSearch();
  return true;
}

// Counts open items and those with a near deadline, taking each item's status from the index
// together with the page's saved states. The index addresses items by their position in
// result.items.
std::string EngineState::itemStats(int analysisId, const ItemStates& states) {
  const QueueIndex& index = queueIndex(analysisId);
  const engine::AnalysisResult& result = analysis(analysisId);
  long long open = 0, due = 0, critical = 0;
  engine::Cents atRisk = 0;
  for (std::size_t i = 0; i < result.items.size(); ++i) {
    const std::string& status = index.status(i, states);
    if (status == "written_off" || status == "recovered") continue;
    ++open;
    const auto& daysLeft = result.items[i].daysLeft;
    // Both ends count: 0 and 30 days are due, while -1, 31 or no deadline leaves an item merely
    // open. An item with 14 days left is both due and critical, and its amount is added to atRisk
    // once.
    if (daysLeft && *daysLeft >= 0 && *daysLeft <= 30) {
      ++due;
      if (*daysLeft <= 14) ++critical;
      atRisk += result.items[i].recoverable;
    }
  }
  return dump({{"openCount", open},
               {"recoveryTotals", index.totals(states)},
               {"deadlineAlert", {{"due", due}, {"critical", critical}, {"atRisk", atRisk}}}});
}

std::string EngineState::queuePage(int analysisId, const QueueFilter& filter,
                                   const ItemStates& states, std::size_t offset,
                                   std::size_t limit) {
  nlohmann::json page = queueIndex(analysisId).page(filter, states, offset, limit);
  page["analysisId"] = analysisId;
  return dump(page);
}

std::string EngineState::claimsPage(int analysisId, const ClaimsFilter& filter, std::size_t offset,
                                    std::size_t limit) {
  nlohmann::json page = claimsIndex(analysisId).page(filter, offset, limit);
  page["analysisId"] = analysisId;
  return dump(page);
}

// Works without an analysis id, in which case each service line has a null analysis. A given id
// must be current, and it is checked first, so a stale one throws even when the claim does not
// exist.
std::string EngineState::claimDetail(std::optional<int> analysisId, std::string_view claimId) {
  const engine::AnalysisResult* result = analysisId ? &analysis(*analysisId) : nullptr;
  const privacy::WorkspaceScope* s = scope();
  if (s == nullptr) return "null";
  const readers::RemitFile* file = nullptr;
  const readers::Payment* payment = nullptr;
  const readers::RemitClaim* claim = nullptr;
  // The first match in scope order wins, which decides the case of two files sharing a claim id.
  // The breaks after the inner loops carry the hit outwards, so file, payment and claim belong
  // together.
  for (const privacy::ScopedRemit& r : s->remits) {
    for (std::size_t p : r.payments) {
      for (const readers::RemitClaim& c : r.file->payments[p].claims)
        if (c.id == claimId) {
          file = r.file;
          payment = &r.file->payments[p];
          claim = &c;
          break;
        }
      if (claim) break;
    }
    if (claim) break;
  }
  if (claim == nullptr) return "null";

  // Keyed by line id for the join with the claim's service lines below. If an id occurs twice,
  // emplace keeps the first line.
  std::unordered_map<std::string, const engine::AnalysedLine*> analysed;
  if (result)
    for (const engine::AnalysedLine& line : result->lines)
      if (line.claimId == claim->id) analysed.emplace(line.id, &line);

  privacy::Redactor& red = redactor();
  nlohmann::json lines = nlohmann::json::array();
  for (const readers::ServiceLine& line : claim->serviceLines) {
    // Stays null when the analysis has no line with this id, so the page can tell "not analysed"
    // from an outcome.
    nlohmann::json outcome = nullptr;
    auto found = analysed.find(line.id);
    if (found != analysed.end())
      outcome = {{"cls", found->second->cls},
                 {"reason", found->second->reason},
                 {"submittedProcedure", found->second->submittedProcedure}};
    lines.push_back(
        {{"id", line.id},
         {"procedure", line.procedure},
         {"modifiers", line.modifiers},
         {"originalProcedure", line.originalProcedure()},
         {"serviceDate", line.serviceDate},
         {"units", line.units},
         {"charge", line.charge},
         {"allowed", line.allowed ? nlohmann::json(*line.allowed) : nlohmann::json(nullptr)},
         {"paid", line.paid},
         {"balanced", line.balanced()},
         {"balanceDiff", line.balanceDiff},
         {"adjustments", line.adjustments},
         {"remarks", line.remarks},
         {"analysis", std::move(outcome)}});
  }
  // Uses find so that a file missing from the map reports handle 0 without adding an entry.
  auto handle = handleOf_.find(file);
  int fileHandle = handle == handleOf_.end() ? 0 : handle->second;
  nlohmann::json segments = nlohmann::json::array();
  for (const privacy::SegmentLine& line :
       privacy::segmentLines(*file, red, claim->segmentStart, claim->segmentEnd))
    segments.push_back({{"index", line.index}, {"text", line.text}});

  // Identifiers and the patient's name go through the Redactor, and "masked" tells the page which
  // form it received. An empty rendering NPI stays empty instead of being given a token, so its
  // absence remains visible.
  nlohmann::json detail = {
      {"claimId", claim->id},
      {"paymentId", payment->id},
      {"fileHandle", fileHandle},
      {"fileName", file->name},
      {"pcn", red.token(privacy::TokenKind::pcn, claim->pcn)},
      {"patient", red.displayName(claim->patient.last, claim->patient.first)},
      {"memberId", red.token(privacy::TokenKind::member, claim->patient.id)},
      {"payer", payment->payer.name},
      {"icn", red.token(privacy::TokenKind::icn, claim->payerClaimControl)},
      {"status", claim->status},
      {"renderingNpi", claim->renderingNpi.empty()
                           ? std::string()
                           : red.token(privacy::TokenKind::clinician, claim->renderingNpi)},
      {"statementFrom", claim->statementFrom},
      {"charge", claim->charge},
      {"paid", claim->paid},
      {"patientResponsibility", claim->patientResponsibility},
      {"balanced", claim->balanced()},
      {"balanceDiff", claim->balanceDiff},
      {"adjustments", claim->adjustments},
      {"serviceLines", std::move(lines)},
      {"remarks", claim->remarks},
      {"segmentStart", claim->segmentStart},
      {"segmentEnd", claim->segmentEnd},
      {"segments", std::move(segments)},
      {"masked", red.enabled()}};
  // The key is present only when the claim has such a payer; it is left out rather than sent as
  // null.
  if (claim->crossoverPayer()) detail["crossoverPayer"] = *claim->crossoverPayer();
  return dump(detail);
}

// Needs a scope with at least one remittance file, so a scope of submissions alone throws too. No
// analysis is needed.
ExportedFile EngineState::exportRawX12(std::string_view today) {
  const privacy::WorkspaceScope* s = scope();
  if (s == nullptr || s->remits.empty())
    throw std::invalid_argument(
        "No remittance file is in scope, so there is no raw X12 to export.");
  privacy::Redactor& red = redactor();
  return {privacy::rawX12ExportName(red.enabled(), today),
          "text/plain",
          privacy::rawX12Export(*s, red),
          {}};
}

// A missing field, or one that is not a string, keeps its default, so {"status": 5} filters on
// "open". Only the status is checked against known values; type and payer pass through as sent.
QueueFilter queueFilterFromJson(const nlohmann::json& j) {
  QueueFilter f;
  if (auto* v = engine::fieldOf(j, "type"); v && v->is_string()) f.type = v->get<std::string>();
  if (auto* v = engine::fieldOf(j, "payer"); v && v->is_string()) f.payer = v->get<std::string>();
  if (auto* v = engine::fieldOf(j, "status"); v && v->is_string()) f.status = v->get<std::string>();
  if (auto* v = engine::fieldOf(j, "search"); v && v->is_string()) f.search = v->get<std::string>();
  if (f.status != "open" && f.status != "all" && !isWorkStatus(f.status))
    throw std::invalid_argument("Unknown status filter \"" + f.status + "\".");
  return f;
}

// The outcome is not checked here: ClaimsIndex::page lists no rows for a class it does not know.
ClaimsFilter claimsFilterFromJson(const nlohmann::json& j) {
  ClaimsFilter f;
  if (auto* v = engine::fieldOf(j, "outcome"); v && v->is_string())
    f.outcome = v->get<std::string>();
  if (auto* v = engine::fieldOf(j, "search"); v && v->is_string()) f.search = v->get<std::string>();
  return f;
}

namespace {

// A missing key or a value that is not an array counts as an empty list, but a wrong element is
// refused: [1, "2"] under "remits" throws "The remits must be file handles." A number written as
// 1.0 is refused as well, since it parses as a float.
std::vector<int> handleList(const nlohmann::json& j, const char* key) {
  std::vector<int> out;
  const nlohmann::json* list = engine::fieldOf(j, key);
  if (list == nullptr || !list->is_array()) return out;
  for (const auto& v : *list)
    if (v.is_number_integer())
      out.push_back(v.get<int>());
    else
      throw std::invalid_argument(std::string("The ") + key + " must be file handles.");
  return out;
}

}  // namespace

// Handles, tin and scope options are read from the top level of the request, the analysis options
// from the nested "options" object.
AnalyzeRequest analyzeRequestFromJson(const nlohmann::json& j) {
  AnalyzeRequest r;
  r.remits = handleList(j, "remits");
  r.submissions = handleList(j, "submissions");
  r.acks = handleList(j, "acks");
  r.tin = engine::textField(j, "tin");
  r.scope = privacy::scopeOptionsFromJson(j);
  const nlohmann::json* options = engine::fieldOf(j, "options");
  // Absent options are read as an empty object, so they pass through the same parser and the same
  // date check as options that were sent.
  r.options = engine::analysisOptionsFromJson(options ? *options : nlohmann::json::object());
  if (r.options.today.empty()) throw std::invalid_argument("The analysis needs today's date.");
  return r;
}

}  // namespace quorvial::queries
