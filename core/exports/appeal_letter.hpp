#pragma once
// Ready-to-edit appeal and reconsideration letters for a recovery-queue item,
// as PDF or as a word-processor document. The kind of letter follows from
// the item's type and codes; identifiers come through the shared Redactor.
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/records.hpp"
#include "core/exports/package.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::exports {

struct AppealContext {
  engine::WorkItem item;
  const readers::RemitClaim* claim = nullptr;  // the item's remitted claim, when in scope
  const readers::Payment* payment = nullptr;   // the payment holding it, or the item's payment
  std::string workspaceName;
  std::string tin;  // the active workspace's TIN (may be empty)
  // The item's submitted claim, when in scope: what the letter says of a
  // claim the payer never remitted, and what it falls back on for the
  // billing NPI, TIN and member id a remittance leaves out.
  const readers::SubmittedClaim* submitted = nullptr;
};

struct AppealLetter {
  std::string subject;
  std::vector<std::string> paragraphs;  // twelve; index 3 is the "RE:" line
};

// The item's claim and payment looked up in the scoped remittances, and its
// submitted claim in the scoped submissions.
AppealContext appealContext(const privacy::WorkspaceScope& scope, const engine::WorkItem& item,
                            std::string workspaceName, std::string tin);

// `today` is the letter's date (UTC, year-month-day).
AppealLetter composeAppealLetter(const AppealContext& context, privacy::Redactor& redactor,
                                 std::string_view today);
std::string appealLetterPdf(const AppealContext& context, privacy::Redactor& redactor,
                            std::string_view today);
// "[Content_Types].xml", "_rels/.rels", "word/document.xml", in that order.
PackageParts appealLetterDocxParts(const AppealContext& context, privacy::Redactor& redactor,
                                   std::string_view today);

inline constexpr const char* kDocxMediaType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

}  // namespace quorvial::exports
