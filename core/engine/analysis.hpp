#pragma once
// The reconciliation: remittances against submitted claims, contracts and
// acknowledgements, giving classified lines and a scored recovery queue.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine/payer_rules.hpp"
#include "core/engine/records.hpp"
#include "core/engine/settings.hpp"
#include "core/engine/text_ref.hpp"
#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::engine {

struct AnalysisOptions {
  std::string today;  // ISO date; the caller always supplies it
  long long ghostDays = 30;
  long long minSamples = 5;
  long long lookbackDays = 365;
  std::vector<PayerRule> rules = payerRules();
  std::vector<FeeRate> feeSchedule;
  std::optional<MpfsSettings> mpfs;
  // The loaded acknowledgement files, held where they were read; they must
  // outlive the analysis.
  std::vector<const readers::AckFile*> acks;
};

// A line's adjustments: a view of its record's list where the line's are
// exactly those (most lines), else a list of its own, shared by the line's
// copies (a claim's only line, which takes the claim's adjustments too).
class LineAdjustments {
 public:
  using value_type = readers::Adjustment;
  using const_iterator = const readers::Adjustment*;

  LineAdjustments() = default;
  LineAdjustments(std::initializer_list<readers::Adjustment> list)
      : LineAdjustments(std::vector<readers::Adjustment>(list)) {}
  explicit LineAdjustments(std::vector<readers::Adjustment> list)
      : own_(list.empty()
                 ? nullptr
                 : std::make_shared<const std::vector<readers::Adjustment>>(std::move(list))) {
    if (own_) items_ = std::span<const readers::Adjustment>(*own_);
  }
  // A view of a record's list, which outlives every copy of this one.
  static LineAdjustments view(std::span<const readers::Adjustment> records) {
    LineAdjustments list;
    list.items_ = records;
    return list;
  }

  const readers::Adjustment* begin() const { return items_.data(); }
  const readers::Adjustment* end() const { return items_.data() + items_.size(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const readers::Adjustment& operator[](std::size_t i) const { return items_[i]; }

 private:
  std::span<const readers::Adjustment> items_;
  std::shared_ptr<const std::vector<readers::Adjustment>> own_;  // when not a view
};

void to_json(nlohmann::json& j, const LineAdjustments& list);

// A line's texts are views of the records it was built from (which outlive
// the analysis), or texts of its own shared by its copies. Its modifiers and
// remarks are packed code lists, as the records hold them: a line's few codes
// take no allocation.
struct AnalysedLine {
  TextRef id;
  TextRef paymentId;
  TextRef claimId;
  TextRef payer;
  TextRef pcn;
  TextRef claimStatus;
  TextRef patientKey;
  TextRef procedure;
  readers::CodeList modifiers;
  TextRef originalProcedure;
  TextRef serviceDate;
  Cents charge = 0;
  Cents paid = 0;
  Cents allowed = 0;
  TextRef allowedSource;
  Cents patientResp = 0;
  LineAdjustments adjustments;
  readers::CodeList remarks;  // the line's, then its claim's
  LineClass cls = LineClass::paid;
  std::string reason;
  TextRef submittedProcedure;
  // The remitted claim the line was built from, where the analysis built it.
  const readers::RemitClaim* claim = nullptr;
};

struct Baseline {
  std::string key;
  std::string payer;
  std::string procedure;
  std::string modifiers;
  int n = 0;
  std::optional<Cents> mode;
  Cents median = 0;
  Cents baseline = 0;
  std::string method;
};

struct PayerRow {
  std::string payer;
  int payments = 0;
  int claims = 0;
  Cents billed = 0;
  Cents paid = 0;
  Cents plb = 0;
  Cents deposits = 0;
  Cents patientResp = 0;
  Cents co45 = 0;
  Cents recoverable = 0;
};

struct SystemicPattern {
  std::string id;
  std::string payer;
  std::string code;
  std::string carcTitle;
  std::optional<std::string> rarc;
  std::string dimension;
  std::string dimensionValue;
  int count = 0;
  Cents totalImpact = 0;
  std::vector<std::string> claimIds;
  std::string filterQuery;
  std::string hint;
};

struct PromptPayCandidate {
  std::string claimId;
  std::string paymentId;
  std::string payer;
  std::string pcn;
  std::string receivedDate;
  std::string paymentDate;
  int daysElapsed = 0;
  Cents paid = 0;
};

// The submitted claim ids a claim match names. Many remitted claims that
// share one PCN (or one payer claim number) all name the same long list of
// candidates: they share one copy of it, so the matches stay linear in the
// claims. A match of one claim (most of them) holds its id itself.
class SubmittedIds {
 public:
  using List = std::span<const std::string>;

  SubmittedIds() = default;
  SubmittedIds(std::vector<std::string> ids) {  // NOLINT(google-explicit-constructor)
    if (ids.size() == 1)
      *this = SubmittedIds(std::move(ids.front()));
    else if (!ids.empty())
      ids_ = std::make_shared<const std::vector<std::string>>(std::move(ids));
  }
  explicit SubmittedIds(std::string id) : one_(std::move(id)), single_(true) {}

  // The ids; a shared list is the same storage in every match that names it.
  List list() const {
    if (single_) return List(&one_, 1);
    return ids_ ? List(*ids_) : List();
  }
  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const std::string& operator[](std::size_t i) const { return list()[i]; }
  auto begin() const { return list().begin(); }
  auto end() const { return list().end(); }
  friend bool operator==(const SubmittedIds& a, const SubmittedIds& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const SubmittedIds& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::string one_;  // the only id, when `single_`
  bool single_ = false;
  std::shared_ptr<const std::vector<std::string>> ids_;
};

struct ClaimMatch {
  MatchStatus status = MatchStatus::unmatched;
  SubmittedIds submittedIds;
  std::optional<std::string> note;
};

struct MatchSummary {
  int exact = 0;
  int lowConfidence = 0;
  int multipleCandidates = 0;
  int unmatchedRemits = 0;
  int duplicateRemitPayments = 0;
  int mpfsSkippedNon2026 = 0;
};

// Totals that would pass what the page can count to the cent: the analysis
// is refused with this message rather than showing them wrong.
class TotalsOutOfRangeError : public std::runtime_error {
 public:
  TotalsOutOfRangeError()
      : std::runtime_error(
            "The amounts in these files add up to more than $90,071,992,547,409.91, too much to "
            "total to the cent. Remove the file with the implausible amounts and try again.") {}
};

struct AnalysisSummary {
  int files = 0;
  int payments = 0;
  int claims = 0;
  int serviceLines = 0;
  Cents billed = 0;
  Cents paid = 0;
  Cents plb = 0;
  Cents deposits = 0;
  Cents patientResp = 0;
  Cents co45 = 0;
  Cents recoverable = 0;
  // What closed deadlines lost: the amounts at stake of expired line items
  // and of lost unpaid submissions.
  Cents expiredAmount = 0;
  Cents suspectedUnderpaid = 0;
  int ghostCount = 0;
  Cents ghostAmount = 0;
  int frontEndRejects = 0;
  int acksLoaded = 0;
  int unbalancedPayments = 0;
  int issues = 0;
  std::array<int, std::size(lineClassLabels)> byClass{};  // indexed by LineClass
};

inline int classCount(const AnalysisSummary& summary, LineClass cls) {
  return summary.byClass[static_cast<std::size_t>(cls)];
}

struct AnalysisResult {
  std::vector<AnalysedLine> lines;
  std::vector<Baseline> baselines;
  std::vector<WorkItem> items;
  std::vector<PayerRow> payers;
  std::vector<SystemicPattern> systemicPatterns;
  std::vector<PromptPayCandidate> promptPayCandidates;
  int matchedSubmissions = 0;
  int unmatchedRemitClaims = 0;
  // By remitted claim id (a view of the claim's), in remitted-claim order.
  std::vector<std::pair<TextRef, ClaimMatch>> claimMatches;
  MatchSummary matchSummary;
  AnalysisSummary summary;
};

// The result's lines, items and claim matches view the files' records: the files must
// outlive it.
AnalysisResult analyzeRemits(const std::vector<const readers::RemitFile*>& remits,
                             const std::vector<const readers::SubmissionFile*>& submissions,
                             const AnalysisOptions& options);

// What an analysis reads, when only part of each file is in scope (the
// active workspace's payments and claims). Nothing is copied.
struct AnalysisInput {
  std::vector<const readers::RemitFile*> remitFiles;  // for the file count and file issues
  std::vector<const readers::Payment*> payments;      // in file and transaction order
  std::vector<const readers::SubmissionFile*> submissionFiles;  // for their issues
  std::vector<const readers::SubmittedClaim*> submittedClaims;  // in file order

  bool operator==(const AnalysisInput&) const = default;
};
AnalysisResult analyzeInput(const AnalysisInput& input, const AnalysisOptions& options);

namespace detail {
struct Run;
}

// Analyses one fixed input again and again, as the settings change. Matching
// the claims and building the lines depend only on the input, so they are
// done by the first run and kept; each later run classifies the kept lines
// under its own options, and gives what a fresh analysis would. The records
// the input points to must outlive the session.
class AnalysisSession {
 public:
  explicit AnalysisSession(AnalysisInput input);
  AnalysisSession(AnalysisSession&&) noexcept;
  AnalysisSession& operator=(AnalysisSession&&) noexcept;
  ~AnalysisSession();

  // The result stays valid until the next call.
  const AnalysisResult& analyze(const AnalysisOptions& options);
  // The last result; throws when there has been none (or it failed).
  const AnalysisResult& result() const;
  const AnalysisInput& input() const { return input_; }

 private:
  AnalysisInput input_;
  std::unique_ptr<detail::Run> run_;  // set once a run has finished
};

// The options as the page sends them: {today, ghostDays, minSamples,
// lookbackDays, rules, feeSchedule, mpfs}; fields of the wrong type keep
// their defaults. Acknowledgement files are passed separately.
AnalysisOptions analysisOptionsFromJson(const nlohmann::json& j);

// One sentence on what to do next about an item.
std::string nextStepAdvice(const WorkItem& item);

// The part of the summary's expired amount that unpaid submissions lost
// (follow-up leads and rejected claims past timely filing), from the items.
Cents lostSubmissionsAmount(const std::vector<WorkItem>& items);

void to_json(nlohmann::json& j, const AnalysedLine& line);
void to_json(nlohmann::json& j, const Baseline& b);
void to_json(nlohmann::json& j, const PayerRow& row);
void to_json(nlohmann::json& j, const SystemicPattern& p);
void to_json(nlohmann::json& j, const PromptPayCandidate& c);
void to_json(nlohmann::json& j, const ClaimMatch& m);
void to_json(nlohmann::json& j, const MatchSummary& m);
void to_json(nlohmann::json& j, const AnalysisSummary& s);
void to_json(nlohmann::json& j, const AnalysisResult& r);
// The same text as dumpJson of the tree form, written without the tree.
std::string analysisResultJson(const AnalysisResult& r);
// The same, less `lines` and `claimMatches`: what the page needs at once
// after each analysis. The two left out are written on their own.
std::string analysisHeadJson(const AnalysisResult& r);
std::string analysedLinesJson(const AnalysisResult& r);  // the `lines` list
std::string claimMatchesJson(const AnalysisResult& r);   // the `claimMatches` object

}  // namespace quorvial::engine
