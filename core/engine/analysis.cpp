// The analysis's order of steps, the session that keeps what does not depend
// on the options, and the small tests the steps share.
#include "core/engine/analysis.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/codes/carc.hpp"
#include "core/engine/analysis_run.hpp"
#include "core/engine/scoring.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine {
namespace detail {

// The payer-ratio step in resolveExpectedAllowed multiplies whole cents by a fraction; this brings
// the product back to whole cents.
Cents roundedCents(double x) {
  return static_cast<Cents>(roundHalfUp(x));
}

bool isPr(const Adjustment& a) {
  return a.group() == "PR";
}

// Takes the name, then the id, then a fixed text. The view borrows the payment's own text, so it
// must not be kept longer than the payment; payerDisplay makes a copy for callers that need one.
std::string_view payerDisplayView(const readers::Payment& payment) {
  if (!payment.payer.name.empty()) return payment.payer.name;
  if (!payment.payer.id.empty()) return payment.payer.id;
  return "Unknown payer";
}

std::string payerDisplay(const readers::Payment& payment) {
  return std::string(payerDisplayView(payment));
}

// Builds payer|procedure|modifiers in `out` and returns the length of the part before the
// modifiers, so the first `bare` characters are the key of the same procedure without modifiers.
// With ACME, 99213 and modifiers 59 and 25 it writes "ACME|99213|25,59" and returns 11. The payer
// must already be in upper case, and the caller's modifier list is left sorted.
std::size_t writeBaselineKey(std::string& out, std::string_view upperPayer,
                             std::string_view procedure, std::vector<std::string_view>& modifiers) {
  // Sorted by UTF-16 code unit as the page sorts strings; modifiers are
  // ASCII in practice, where byte order is the same.
  std::sort(modifiers.begin(), modifiers.end());
  out.assign(upperPayer);
  out += '|';
  out += procedure;
  out += '|';
  const std::size_t bare = out.size();
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    if (i != 0) out += ',';
    out += modifiers[i];
  }
  return bare;
}

std::string baselineKey(std::string_view payer, std::string_view procedure,
                        std::vector<std::string> modifiers) {
  // These views point into the by-value `modifiers`, which lives until the function returns.
  // Sorting them moves no strings.
  std::vector<std::string_view> sorted(modifiers.begin(), modifiers.end());
  std::string key;
  writeBaselineKey(key, text::toUpper(payer), procedure, sorted);
  return key;
}

// Tests run from cheap to costly: patient responsibility and amounts of zero or less, then the
// fixed codes, then the code's category. A code the table does not know passes them all and counts
// as a denial.
bool isDenialAdjustment(const Adjustment& a) {
  if (a.group() == "PR" || a.amount <= 0) return false;
  static constexpr std::string_view kNeverDenials[] = {"45", "253", "59",  "23", "24",
                                                       "94", "131", "144", "225"};
  const std::string_view carc = a.carc();  // found once in the packed codes
  for (std::string_view code : kNeverDenials)
    if (carc == code) return false;
  if (const codes::CarcEntry* entry = codes::carcLookup(carc)) {
    using codes::CarcCategory;
    switch (entry->category) {
      case CarcCategory::contractual:
      case CarcCategory::patient:
      case CarcCategory::info:
      case CarcCategory::cob:
        return false;
      default:
        break;
    }
  }
  return true;
}

// Each family is listed from lowest to highest level, so position decides. 99213 paid for 99215
// billed is index 2 against 4, hence lower. Equal codes, and codes from two different families
// such as 99203 and 99213, give false.
bool isLowerLevel(std::string_view paid, std::string_view billed) {
  static const std::vector<std::vector<std::string_view>> kFamilies = {
      {"99202", "99203", "99204", "99205"},
      {"99211", "99212", "99213", "99214", "99215"},
      {"99221", "99222", "99223"},
      {"99231", "99232", "99233"},
      {"99281", "99282", "99283", "99284", "99285"},
      {"90832", "90834", "90837"},
  };
  for (const auto& family : kFamilies) {
    auto p = std::find(family.begin(), family.end(), paid);
    auto b = std::find(family.begin(), family.end(), billed);
    // Both must be found in this same family before the comparison: an iterator at the end would
    // otherwise pass for the highest level.
    if (p != family.end() && b != family.end()) return p < b;
  }
  return false;
}

// Four item types have a fixed value whatever their adjustments say. Other types take the highest
// value among the adjustments outside group PR, so one strong code is not pulled down by weak
// ones.
double appealability(Adjustments restingOn, ItemType type) {
  using namespace scoring;
  switch (type) {
    case ItemType::underpayment:
      return kUnderpaymentAppealability;
    case ItemType::co45_zero:
      return kCo45ZeroAppealability;
    case ItemType::downcode:
      return kDowncodeAppealability;
    case ItemType::cob_followup:
      return kCobAppealability;
    default:
      break;
  }
  double best = 0;
  bool any = false;
  for (const Adjustment* a : restingOn) {
    if (isPr(*a)) continue;
    any = true;
    double value = kUnknownCodeAppealability;
    // Code 29 is tested before the table lookup, so its own value wins over its category's.
    if (a->carc() == "29")
      value = kLateFilingCodeAppealability;
    else if (const codes::CarcEntry* entry = codes::carcLookup(a->carc()))
      value = categoryAppealability(entry->category);
    best = std::max(best, value);
  }
  // A best of zero is treated like having no adjustment to judge by, so an item never scores zero
  // here through its codes alone.
  return (!any || best == 0) ? kDenialFallbackAppealability : best;
}

// Tries sources in falling order of precision: a fee price, the baseline for these exact
// modifiers, the baseline without modifiers, then the payer's usual ratio to the charge. A line of
// the analysis passes `own`, whose lookups were done beforehand; with null the keys are built and
// searched here. Nothing found gives nullopt, not zero.
std::optional<ExpectedAllowed> Run::resolveExpectedAllowed(
    std::string_view payer, std::string_view filingIndicator, std::string_view procedure,
    Modifiers modifiers, Cents charge, std::string_view serviceDate, const LineSource* own) const {
  if (auto price =
          fees.lookup(payer, filingIndicator, procedure, modifiers, options->mpfs, serviceDate))
    return ExpectedAllowed{price->allowedCents, price->source, price->label};
  const Baseline* found = nullptr;
  if (own != nullptr) {
    found = baselineAt(own->baselineCandidate);
  } else {
    std::vector<std::string> texts;
    modifiers.each([&texts](std::string_view m) { texts.emplace_back(m); });
    found = baselineFor(baselineKey(payer, procedure, std::move(texts)));
  }
  if (found == nullptr)
    found = own != nullptr ? baselineAt(own->bareCandidate)
                           : baselineFor(baselineKey(payer, procedure, {}));
  if (found != nullptr)
    return ExpectedAllowed{found->baseline, EvidenceTier::statistical, std::nullopt};
  const double* ratio = nullptr;
  if (own != nullptr) {
    ratio = own->payerRatio;
  } else if (auto hit = payerRatios.find(payer); hit != payerRatios.end()) {
    ratio = &hit->second;
  }
  // A charge of 20000 cents at a ratio of 0.6 gives 12000 cents.
  if (ratio != nullptr)
    return ExpectedAllowed{roundedCents(static_cast<double>(charge) * *ratio),
                           EvidenceTier::statistical, std::nullopt};
  return std::nullopt;
}

// The minimum is inclusive: at the default of 5, five samples count and four do not. It is applied
// at lookup, so `candidates` may hold entries below it.
bool Run::counts(const Baseline& candidate) const {
  return static_cast<long long>(candidate.n) >= options->minSamples;
}

const Baseline* Run::baselineFor(const std::string& key) const {
  auto found = candidateOf.find(key);
  if (found == candidateOf.end() || !counts(candidates[found->second])) return nullptr;
  return &candidates[found->second];
}

// A negative index stands for no candidate, and has to be caught before the cast to an unsigned
// index.
const Baseline* Run::baselineAt(std::int32_t candidate) const {
  if (candidate < 0) return nullptr;
  const Baseline& b = candidates[static_cast<std::size_t>(candidate)];
  return counts(b) ? &b : nullptr;
}

// Tries the last choice first, since neighbouring lines often share a payer, then searches the
// list, and only then picks a rule and remembers it. Payer and indicator must both match exactly.
const RuleChoice& Run::choiceFor(std::string_view payer, std::string_view filingIndicator) {
  auto same = [&](const RuleChoice& choice) {
    return choice.payer == payer && choice.filingIndicator == filingIndicator;
  };
  if (lastRule < rules.size() && same(rules[lastRule])) return rules[lastRule];
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (same(rules[i])) {
      lastRule = i;
      return rules[i];
    }
  const PayerRule& rule = pickPayerRule(payer, filingIndicator, options->rules);
  // The size before the append is the index the new choice will have.
  lastRule = rules.size();
  return rules.emplace_back(
      RuleChoice{std::string(payer), std::string(filingIndicator), &rule, TextRef(rule.label)});
}

// Undoes what classifyAndScore wrote and keeps what prepare built, so the steps can run again
// under other options. A step that starts writing a new result field there needs that field
// cleared here, or a second run would add to the first.
void Run::reset() {
  for (AnalysedLine& line : result.lines) {
    line.cls = LineClass::paid;
    line.reason.clear();
  }
  for (LineSource& source : sources) source.itemRecoverable.reset();
  result.baselines.clear();
  itemCount = 0;  // the items stay as storage for the next run's
  result.payers.clear();
  result.systemicPatterns.clear();
  result.promptPayCandidates.clear();
  result.matchedSubmissions = 0;
  // The other match counts stay as they are; this one is zeroed for each run.
  result.matchSummary.mpfsSkippedNon2026 = 0;
  result.summary = AnalysisSummary{};
  acks.clear();
  anyAck = false;
}

namespace {

// Steps that depend only on the input.
void prepare(Run& run, const AnalysisInput& input) {
  // The options pointer is set later, in classifyAndScore, so none of these steps may read it.
  run.payments = input.payments;
  run.submitted = input.submittedClaims;
  matchClaims(run);
  buildLines(run);
  learnSamples(run);
}

// Steps that depend on the options, on a prepared (or reset) run.
void classifyAndScore(Run& run, const AnalysisInput& input, const AnalysisOptions& options) {
  // Set first, because lookups such as counts and resolveExpectedAllowed read the options through
  // this pointer. If a step below throws, the clearing at the end is skipped, so such a run must
  // be dropped, as the session does.
  run.options = &options;
  run.fees = FeeIndex(options.feeSchedule);
  learnBaselines(run);
  classifyLines(run);
  addProviderItems(run);
  addUnpaidSubmissions(run);
  run.finishItems();
  addTimelyFilingProof(run);
  sortItems(run);
  run.result.matchedSubmissions =
      static_cast<int>(std::count(run.matched.begin(), run.matched.end(), true));
  findPatterns(run);
  findPromptPay(run);
  buildTotals(run, input);
  // Nothing may point into the options once the run is over.
  run.options = nullptr;
  run.fees = FeeIndex();
  run.rules.clear();
  run.lastRule = 0;
}

}  // namespace
}  // namespace detail

// Flattens the files into lists of pointers, in file order. They point into the files' own
// vectors, which must not change while the result is in use.
AnalysisResult analyzeRemits(const std::vector<const readers::RemitFile*>& remits,
                             const std::vector<const readers::SubmissionFile*>& submissions,
                             const AnalysisOptions& options) {
  AnalysisInput input;
  input.remitFiles = remits;
  for (const readers::RemitFile* file : remits)
    for (const readers::Payment& p : file->payments) input.payments.push_back(&p);
  input.submissionFiles = submissions;
  for (const readers::SubmissionFile* file : submissions)
    for (const readers::SubmittedClaim& c : file->claims) input.submittedClaims.push_back(&c);
  return analyzeInput(input, options);
}

AnalysisResult analyzeInput(const AnalysisInput& input, const AnalysisOptions& options) {
  detail::Run run;
  detail::prepare(run, input);
  detail::classifyAndScore(run, input, options);
  // A member of a local is not moved on return by itself; without the move every list would be
  // copied.
  return std::move(run.result);
}

AnalysisSession::AnalysisSession(AnalysisInput input) : input_(std::move(input)) {}
// Defaulted here, not in the header, because unique_ptr needs the full type of detail::Run to
// destroy it.
AnalysisSession::AnalysisSession(AnalysisSession&&) noexcept = default;
AnalysisSession& AnalysisSession::operator=(AnalysisSession&&) noexcept = default;
AnalysisSession::~AnalysisSession() = default;

// The first call prepares the run and later ones reset it. The reference is to the run's own
// result, so the next call overwrites it.
const AnalysisResult& AnalysisSession::analyze(const AnalysisOptions& options) {
  try {
    if (run_) {
      run_->reset();
    } else {
      run_ = std::make_unique<detail::Run>();
      detail::prepare(*run_, input_);
    }
    detail::classifyAndScore(*run_, input_, options);
  } catch (...) {
    // A run that stopped half way is not kept: the next one starts over.
    run_.reset();
    // The caller still sees the error. The previous result is gone too, so result() throws until
    // an analyze succeeds.
    throw;
  }
  return run_->result;
}

const AnalysisResult& AnalysisSession::result() const {
  // A run is kept only once it has finished.
  if (!run_) throw std::invalid_argument("No analysis has been run yet.");
  return run_->result;
}

}  // namespace quorvial::engine
