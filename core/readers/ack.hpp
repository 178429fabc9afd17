#pragma once
// Acknowledgements of submitted claims: the 277CA (claim by claim status from
// the payer or clearinghouse) and the 999 (accepted or rejected transaction
// sets with their syntax errors).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/submission.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {

struct AckPatient {
  std::string last;
  std::string first;

  bool operator==(const AckPatient&) const = default;
};

// One patient-level HL (HL03 "PT") of a 277CA.
struct ClaimAck {
  std::string id;       // "<file id>:k<n>"
  SharedText fileName;  // the one text of the file's name
  std::string pcn;
  SharedText payerName;  // the one text of the payer loop's name
  std::string payerId;
  std::string providerNpi;
  std::string providerTin;
  AckPatient patient;
  std::string category;
  std::string statusCode;
  std::string entity;
  std::string level = "other";  // "accepted", "received", "rejected" or "other"
  std::string statusDate;
  std::optional<money::Cents> charge;  // none when no status, or STC04 not a number
  std::string payerClaimNumber;
  std::string clearinghouseTrace;
  std::string serviceDate;
  std::vector<std::string> messages;
  int segmentIndex = 0;

  bool operator==(const ClaimAck&) const = default;
};

// A 277CA batch-level status, or one 999 transaction-set response (AK2).
struct BatchAck {
  std::string id;  // "<file id>:b<n>"
  std::string fileName;
  std::string gsControl;
  std::string stControl;
  std::string transactionSet;
  std::string result;
  bool rejected = false;
  std::string ackDate;
  std::vector<std::string> errors;

  bool operator==(const BatchAck&) const = default;
};

struct AckFile {
  std::string id;
  std::string name;
  std::string kind;  // "277CA" or "999"
  std::vector<ClaimAck> claims;
  std::vector<BatchAck> batches;
  std::vector<Issue> issues;

  bool operator==(const AckFile&) const = default;
};

struct ParseAckOptions {
  std::string fileId;
};

inline constexpr const char* kNotAckMessage =
    "Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999).";
inline constexpr const char* kAckNoTrnMessage =
    "Claim acknowledgment without TRN02 (patient control number) was skipped.";
inline constexpr const char* kAckEmpty277Message =
    "No claim-level (HL*PT) or batch-level acknowledgments found in this 277 file.";
inline constexpr const char* kAckEmpty999Message =
    "No AK2 transaction responses found in this 999 file.";
inline constexpr const char* kAckTruncatedHint =
    "Download the acknowledgment again from your clearinghouse; a partial file can be missing "
    "claims and rejections.";

struct CodeText {
  const char* code;
  const char* text;
};

// Claim status category texts, looked up with the category exactly as written.
inline constexpr CodeText ackCategoryTexts[] = {
    {"A0", "Forwarded to another entity"},
    {"A1", "Received"},
    {"A2", "Accepted into adjudication"},
    {"A3", "Returned as unprocessable"},
    {"A4", "Not found"},
    {"A5", "Split claim"},
    {"A6", "Rejected for missing information"},
    {"A7", "Rejected for invalid information"},
    {"A8", "Rejected for relational field error"},
};

// IK304 codes.
inline constexpr CodeText segmentErrorTexts[] = {
    {"1", "Unrecognized segment ID"},
    {"2", "Unexpected segment"},
    {"3", "Required segment missing"},
    {"4", "Loop occurs over maximum times"},
    {"5", "Segment exceeds maximum use"},
    {"6", "Segment not in defined transaction set"},
    {"7", "Segment not in proper sequence"},
    {"8", "Segment has data element errors"},
    {"I4", "Implementation 'not used' segment present"},
    {"I6", "Implementation dependent segment missing"},
    {"I7", "Implementation loop occurs under minimum times"},
    {"I8", "Implementation segment below minimum use"},
    {"I9", "Implementation dependent 'not used' segment present"},
};

// IK403 codes (the code list has no 11).
inline constexpr CodeText elementErrorTexts[] = {
    {"1", "Required data element missing"},
    {"2", "Conditional required data element missing"},
    {"3", "Too many data elements"},
    {"4", "Data element too short"},
    {"5", "Data element too long"},
    {"6", "Invalid character in data element"},
    {"7", "Invalid code value"},
    {"8", "Invalid date"},
    {"9", "Invalid time"},
    {"10", "Exclusion condition violated"},
    {"12", "Too many repetitions"},
    {"13", "Too many components"},
    {"I10", "Implementation 'not used' data element present"},
    {"I11", "Implementation too few repetitions"},
    {"I12", "Implementation pattern match failure"},
    {"I13", "Implementation dependent 'not used' data element present"},
    {"I6", "Code value not used in implementation"},
    {"I9", "Implementation dependent data element missing"},
};

// IK303 loop identifiers of an 837.
inline constexpr CodeText loopNames[] = {
    {"2000A", "Billing Provider"},
    {"2010AA", "Billing Provider Name/NPI"},
    {"2010AB", "Pay-to Provider"},
    {"2000B", "Subscriber"},
    {"2010BA", "Subscriber Name/ID"},
    {"2010BB", "Payer"},
    {"2000C", "Patient"},
    {"2010CA", "Patient Name"},
    {"2300", "Claim"},
    {"2310B", "Rendering Provider"},
    {"2400", "Service Line"},
};

// Element references (segment id and two-digit position).
inline constexpr CodeText elementNames[] = {
    {"NM109", "NPI / Provider or Member ID"},
    {"CLM01", "Patient Control Number"},
    {"CLM02", "Total Claim Charge"},
    {"DTP03", "Date"},
    {"SV101", "Procedure Code"},
    {"SBR09", "Claim Filing Indicator"},
};

// IK501 values that mean the transaction set was not accepted.
inline constexpr const char* rejectedAckResults[] = {"R", "M", "W", "X"};

// The text of `code` in `table`, or none.
template <std::size_t N>
std::optional<std::string_view> codeText(const CodeText (&table)[N], std::string_view code) {
  for (const CodeText& entry : table)
    if (code == entry.code) return std::string_view(entry.text);
  return std::nullopt;
}

// "accepted", "received", "rejected" or "other" for a status category code.
std::string ackLevel(std::string_view category);

AckFile parseAck(std::string_view text, std::string_view name, const ParseAckOptions& options);
AckFile parse277ca(const SegmentList& segments, std::string_view name, std::string_view fileId,
                   const Delimiters& delimiters, const std::vector<DelimiterChange>& changes = {});
AckFile parse999(const SegmentList& segments, std::string_view name, std::string_view fileId);

// The file's JSON text as the page receives it (the same values as dumpJson
// of the tree form, written directly).
std::string ackFileJson(const AckFile& file);
void to_json(nlohmann::json& j, const AckPatient& patient);
void to_json(nlohmann::json& j, const ClaimAck& claim);
void to_json(nlohmann::json& j, const BatchAck& batch);
void to_json(nlohmann::json& j, const AckFile& file);

}  // namespace quorvial::readers
