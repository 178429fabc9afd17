#pragma once
// Submitted claims: what an 837 file (or a claims CSV export) says was billed.
// Only what matching and follow-up need is kept.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/short_text.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {

// One SV1, SV2 or SV3 (or one CSV row). A month of claim files holds
// hundreds of thousands of these and of the claims below: their codes and
// ids are kept inside the record (ShortText, ShortCode), their dates as one
// pointer each (DateText), what every claim of a transaction holds the same
// of (payer, billing provider, control numbers) as one counted text they
// share, and what few records carry (a tooth, a corrected claim's number)
// costs one pointer where it is absent.
struct SubmittedLine {
  ShortCode procedure;
  CodeList modifiers;
  money::Cents charge = 0;
  ShortCode units;       // "1" when the file leaves it empty
  DateText serviceDate;  // ISO date or ""
  ShortText controlNumber;
  ShortCode revenueCode;       // institutional lines only
  RareValue<ShortText> tooth;  // dental lines only, when given

  bool operator==(const SubmittedLine&) const = default;
};

// One CLM.
struct SubmittedClaim {
  ShortText id;           // "<file id>:c<position>"
  ShortCode source;       // "837P", "837I", "837D" or "CSV"
  SharedText sourceFile;  // the one text of the file's name
  ShortText pcn;
  money::Cents charge = 0;
  DateText submittedDate;
  SharedText payerName;  // the one text of the transaction's payer
  SharedText payerId;    // and its id
  PersonName patient;
  SharedText billingNpi;  // the billing provider's, shared by its claims
  SharedText billingTin;
  ShortCode frequency;
  std::optional<ShortCode> billType;    // present only when CLM05-1 is not empty
  std::optional<SharedText> gsControl;  // present only when not empty
  std::optional<SharedText> stControl;  // present only when not empty
  DateText serviceDate;
  std::vector<SubmittedLine> lines;
  RareValue<ShortText> originalIcn;  // a corrected claim's, when given

  bool operator==(const SubmittedClaim&) const = default;
};

struct SubmissionFile {
  std::string id;
  std::string name;
  std::string kind;  // "837P", "837I", "837D" or "CSV"
  std::vector<SubmittedClaim> claims;
  std::vector<Issue> issues;

  bool operator==(const SubmissionFile&) const = default;
};

struct Parse837Options {
  std::string fileId;
};

inline constexpr const char* kNot837Message = "Not an 837 file (ST01 must be 837).";
inline constexpr const char* kNoClaimsMessage = "No CLM segments found in 837 file.";
inline constexpr const char* kClaimsTruncatedHint =
    "Export the claim file again from your billing system; claims cut off in a partial file are "
    "missing and the last one may be incomplete.";

// Reads every 837 transaction of the text; other transaction sets are passed
// over. Throws X12FatalError when the text holds no 837 at all.
SubmissionFile parse837(std::string_view text, std::string_view name,
                        const Parse837Options& options);

// The file's JSON text as the page receives it (the same values as dumpJson
// of the tree form, written directly).
std::string submissionFileJson(const SubmissionFile& file);
void to_json(nlohmann::json& j, const SubmittedLine& line);
void to_json(nlohmann::json& j, const SubmittedClaim& claim);
void to_json(nlohmann::json& j, const SubmissionFile& file);

}  // namespace quorvial::readers
