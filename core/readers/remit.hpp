#pragma once
// The 835 remittance reader: one X12 835 file to a RemitFile, with one
// Payment per 835 transaction set, its claims, service lines, adjustments,
// provider-level adjustments, balances and the defects found on the way.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/pooled_list.hpp"
#include "core/readers/short_text.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {

// One triplet of a CAS segment, in 24 bytes: its three codes share twelve.
struct Adjustment {
  Adjustment() noexcept = default;
  Adjustment(std::string_view group, std::string_view carc, money::Cents amount,
             std::string_view quantity, int segmentIndex)
      : amount(amount), segmentIndex(segmentIndex), codes_(group, carc, quantity) {}

  std::string_view group() const noexcept { return codes_.get(0); }  // CAS01: CO, PR, OA, PI, CR …
  std::string_view carc() const noexcept { return codes_.get(1); }   // the triplet's reason code
  // The quantity element; empty when it is.
  std::string_view quantity() const noexcept { return codes_.get(2); }
  void setGroup(std::string_view group) { codes_.set(0, group); }
  void setCarc(std::string_view carc) { codes_.set(1, carc); }
  void setQuantity(std::string_view quantity) { codes_.set(2, quantity); }

  money::Cents amount = 0;
  int segmentIndex = 0;  // the CAS segment

  friend bool operator==(const Adjustment& a, const Adjustment& b) noexcept {
    return a.amount == b.amount && a.segmentIndex == b.segmentIndex && a.group() == b.group() &&
           a.carc() == b.carc() && a.quantity() == b.quantity();
  }

 private:
  CodeTriple codes_;  // group, reason code, quantity
};
static_assert(sizeof(Adjustment) == 24);

// A line's adjustments: most carry one or two, held inline.
using AdjustmentList = InlineList<Adjustment, 2>;
// A claim's: most claims carry none (their adjustments are the lines'), so
// they cost nothing inline and a block when there are some.
using ClaimAdjustmentList = PooledList<Adjustment>;

// One reason composite of a PLB segment with the amount after it.
struct PlbAdjustment {
  std::string reason;       // first component: WO, FB, L6, 72 …
  std::string reference;    // the remaining components joined with ":"
  money::Cents amount = 0;  // signed as written; positive reduces the payment

  bool operator==(const PlbAdjustment&) const = default;
};

struct PlbRecord {
  std::string providerId;        // PLB01
  std::string fiscalPeriodDate;  // PLB02 as an ISO date
  std::vector<PlbAdjustment> adjustments;
  int segmentIndex = 0;

  bool operator==(const PlbRecord&) const = default;
};

// What few service lines carry: the code as first billed (SVC06) and its
// units (SVC07), which a payer writes only when it paid another code, and a
// rendering NPI, which the 835 line loop never fills.
struct LineRareFields {
  ShortCode originalQualifier;     // SVC06-1
  ShortCode originalProcedure;     // SVC06-2
  RareCodeList originalModifiers;  // at most 4
  ShortCode originalUnits;         // SVC07
  RareText renderingNpi;

  bool operator==(const LineRareFields&) const = default;
};

// The records below are held by the hundred thousand for a large file: their
// short fields are ShortTexts, ShortCodes and CodeLists, kept inside the
// record (codes and qualifiers in eight bytes, longer texts in sixteen), and
// the control numbers as read are KeptTexts, views of the file's text that
// their payment keeps alive.
struct ServiceLine {
  // Written out so that a new line is built member by member: a default
  // left to the compiler would clear the whole record before that.
  ServiceLine() noexcept {}

  ShortText id;  // claim id + ":l" + position
  ShortCode qualifier;
  ShortCode procedure;
  CodeList modifiers;       // at most 4
  money::Cents charge = 0;  // SVC02
  money::Cents paid = 0;    // SVC03
  ShortCode revenueCode;    // SVC04
  ShortCode units;          // SVC05, "1" when empty
  DateText serviceDate;
  DateText serviceDateEnd;
  AdjustmentList adjustments;
  money::OptionalCents allowed;  // AMT*B6, or none
  CodeList remarks;
  KeptText controlNumber;  // REF*6R
  int segmentStart = 0;
  int segmentEnd = 0;
  // What the amounts leave unexplained; none when the record balances.
  money::Cents balanceDiff = 0;
  bool balanced() const noexcept { return balanceDiff == 0; }

  // The rare fields, read as members of the line (empty when absent) and
  // written through `rareFields`.
  const ShortCode& originalQualifier() const noexcept { return rare_.get().originalQualifier; }
  const ShortCode& originalProcedure() const noexcept { return rare_.get().originalProcedure; }
  const RareCodeList& originalModifiers() const noexcept { return rare_.get().originalModifiers; }
  const ShortCode& originalUnits() const noexcept { return rare_.get().originalUnits; }
  const RareText& renderingNpi() const noexcept { return rare_.get().renderingNpi; }
  LineRareFields& rareFields() { return rare_.edit(); }

  bool operator==(const ServiceLine&) const = default;

 private:
  RareFields<LineRareFields> rare_;
};

// What few claims carry, in one block apart from the claim (none while the
// claim has none of these): a DRG, the insured and corrected patient names,
// a crossover payer, the coverage and interest amounts.
struct ClaimRareFields {
  ShortCode drg;                           // CLP11
  RareValue<PersonName> insured;           // or none
  RareValue<PersonName> correctedPatient;  // or none
  RareValue<ShortText> crossoverPayer;     // only after an NM1*TT
  money::OptionalCents coverageAmount;     // AMT*AU, or none
  money::OptionalCents interestAmount;     // AMT*I, or none

  bool operator==(const ClaimRareFields&) const = default;
};

struct RemitClaim {
  // As a line's: built member by member, without clearing it first.
  RemitClaim() noexcept {}

  ShortText id;  // payment id + ":c" + position
  KeptText pcn;
  ShortCode status;
  money::Cents charge = 0;
  money::Cents paid = 0;
  money::Cents patientResponsibility = 0;
  ShortCode filingIndicator;
  KeptText payerClaimControl;
  ShortCode facilityCode;
  ShortCode frequency;
  PersonName patient;
  KeptText renderingNpi;
  DateText statementFrom;
  DateText statementTo;
  DateText receivedDate;
  ClaimAdjustmentList adjustments;
  // A run of its payment's line pool as the reader leaves it.
  PooledList<ServiceLine> serviceLines;
  CodeList remarks;
  int segmentStart = 0;
  int segmentEnd = 0;
  // What the amounts leave unexplained; none when the record balances.
  money::Cents balanceDiff = 0;
  bool balanced() const noexcept { return balanceDiff == 0; }

  // The rare fields, read as members of the claim (empty or none when
  // absent) and written through `rareFields`.
  const ShortCode& drg() const noexcept { return rare_.get().drg; }
  const RareValue<PersonName>& insured() const noexcept { return rare_.get().insured; }
  const RareValue<PersonName>& correctedPatient() const noexcept {
    return rare_.get().correctedPatient;
  }
  const RareValue<ShortText>& crossoverPayer() const noexcept { return rare_.get().crossoverPayer; }
  money::OptionalCents coverageAmount() const noexcept { return rare_.get().coverageAmount; }
  money::OptionalCents interestAmount() const noexcept { return rare_.get().interestAmount; }
  ClaimRareFields& rareFields() { return rare_.edit(); }

  bool operator==(const RemitClaim&) const = default;

 private:
  RareFields<ClaimRareFields> rare_;
};

struct Payer {
  std::string name;
  std::string id;
  std::string idQualifier;
  std::string contact;

  bool operator==(const Payer&) const = default;
};

struct Payee {
  std::string name;
  std::string npi;
  std::string tin;
  std::string idQualifier;

  bool operator==(const Payee&) const = default;
};

struct PaymentTotals {
  money::Cents sumClaimPaid = 0;
  money::Cents sumPlb = 0;
  money::Cents expectedPayment = 0;
  money::Cents diff = 0;
  bool balanced = true;

  bool operator==(const PaymentTotals&) const = default;
};

// The text a payment's records view: held by the payment, so that they stay
// valid wherever it is moved. Not a value: payments compare by their records.
struct ViewedText {
  std::shared_ptr<const std::string> text;

  bool operator==(const ViewedText&) const noexcept { return true; }
};

struct Payment {
  std::string id;  // file id + ":t" + transaction position
  std::string fileId;
  std::string fileName;
  int transactionIndex = 0;
  std::string controlNumber;  // ST02
  std::string version;
  std::string handlingCode;  // BPR01
  money::Cents amount = 0;   // BPR02 as written
  std::string creditDebit = "C";
  std::string method;  // BPR04
  std::string paymentDate;
  std::string traceNumber;     // TRN02
  std::string payerTin;        // TRN03
  std::string productionDate;  // DTM*405
  Payer payer;
  Payee payee;
  // Where the reader puts the claims' service lines: one block for the
  // transaction instead of one per claim.
  RecordPool<ServiceLine> linePool;
  std::vector<RemitClaim> claims;
  std::vector<PlbRecord> plbs;
  std::vector<Issue> issues;
  PaymentTotals totals;
  int segmentStart = 0;
  int segmentEnd = 0;
  ViewedText viewed;

  bool operator==(const Payment&) const = default;
};

struct RemitFile {
  std::string id;
  std::string name;
  std::int64_t size = 0;
  std::string kind = "835";
  std::vector<Payment> payments;
  std::vector<Issue> issues;  // file level: NO_ISA, NOT_835, TRUNCATED
  // Every kept segment, position i being segment index i: ranges into the
  // file's text, which the list keeps alive (and shares with copies).
  SegmentList segments;
  Delimiters delimiters;  // the first interchange's
  // Later interchanges written with other separators, from their first
  // segment on; empty when the whole file uses `delimiters`.
  std::vector<DelimiterChange> delimiterChanges;

  const Delimiters& delimitersAt(int segmentIndex) const {
    return readers::delimitersAt(delimiters, delimiterChanges, segmentIndex);
  }
};

struct Parse835Options {
  std::string fileId;
  std::int64_t size = 0;
};

inline constexpr const char* kNo835Message =
    "No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?";

// Reads one 835 file; throws X12FatalError when it holds no 835 transaction.
RemitFile parse835(std::string_view text, std::string_view name, const Parse835Options& options);
// The same for a text the file may keep without copying it.
RemitFile parse835(std::shared_ptr<const std::string> text, std::string_view name,
                   const Parse835Options& options);

// The same reading in two steps, for a caller that takes the payments one at
// a time instead of holding them all. `open835` splits the text and gives the
// file without payments: its segments, delimiters and envelope issues.
// `read835Payments` then reads the transactions in file order, hands each
// payment to `take` as soon as it is read (the file keeps none), and adds the
// file-level issues it meets to `file`; it throws X12FatalError when the file
// holds no 835 transaction.
RemitFile open835(std::shared_ptr<const std::string> text, std::string_view name,
                  const Parse835Options& options);
void read835Payments(RemitFile& file, const std::function<void(Payment&&)>& take);

// One 835 transaction, from its ST to its SE (or to where it was cut off).
Payment parse835Transaction(SegmentRange segments, const Delimiters& delimiters,
                            const std::string& fileId, const std::string& fileName,
                            int transactionIndex, const std::string& version);

// Appends the triplets of one CAS segment to `out`.
void readCas(const Segment& segment, AdjustmentList& out, std::vector<Issue>& issues);
void readCas(const Segment& segment, ClaimAdjustmentList& out, std::vector<Issue>& issues);

// The lenient composite splitter of one transaction: it reads composites
// written with another separator than the file's, and notes the first such
// mismatch of the transaction once, at the segment where it was met.
class CompositeSplitter {
 public:
  CompositeSplitter(const Delimiters& delimiters, std::vector<Issue>& issues)
      : delimiters_(delimiters), issues_(issues) {}
  std::vector<std::string> operator()(std::string_view text, int segmentIndex);
  // The same as views into `text`, written over `parts`.
  void views(std::string_view text, int segmentIndex, std::vector<std::string_view>& parts);
  bool mismatchReported() const { return reported_; }

 private:
  const Delimiters& delimiters_;
  std::vector<Issue>& issues_;
  bool reported_ = false;
};

PlbRecord readPlb(const Segment& segment, CompositeSplitter& split, std::vector<Issue>& issues);

money::Cents sumAmounts(const AdjustmentList& adjustments);
money::Cents sumAmounts(const ClaimAdjustmentList& adjustments);
money::Cents sumAmounts(const std::vector<PlbAdjustment>& adjustments);
void balanceLine(ServiceLine& line);
void balanceClaim(RemitClaim& claim, std::vector<Issue>& issues);

// Dollars with two decimals, "-" for negatives, no grouping, as the
// reader's messages write amounts.
std::string dollarsText(money::Cents cents);

void to_json(nlohmann::json& j, const Adjustment& a);
void to_json(nlohmann::json& j, const PlbAdjustment& a);
void to_json(nlohmann::json& j, const PlbRecord& p);
void to_json(nlohmann::json& j, const ServiceLine& l);
void to_json(nlohmann::json& j, const RemitClaim& c);
void to_json(nlohmann::json& j, const Payer& p);
void to_json(nlohmann::json& j, const Payee& p);
void to_json(nlohmann::json& j, const PaymentTotals& t);
void to_json(nlohmann::json& j, const Payment& p);
void to_json(nlohmann::json& j, const RemitFile& f);

// The RemitFile's JSON text, written directly (the same as dumpJson of its
// to_json, which is read back from it): the fast way to hand a large file's
// records to the page.
std::string remitFileJson(const RemitFile& file);
// The same text appended to `out`, so an envelope around it costs no copy.
void appendRemitFileJson(std::string& out, const RemitFile& file);

// The same text in pieces, for payments handed over one at a time: the
// file's head (its fields up to the payment list), each payment (the caller
// puts the commas between them) and its tail (the list's end and the fields
// after it). Head, the payments joined with ",", and tail give
// appendRemitFileJson's text for the file holding those payments.
void appendRemitFileHead(std::string& out, const RemitFile& file);
void appendPaymentJson(std::string& out, const Payment& payment);
void appendRemitFileTail(std::string& out, const RemitFile& file);

}  // namespace quorvial::readers
