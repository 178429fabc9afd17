#pragma once
// One remitted claim with its payment header as a stand-alone explanation of
// benefits, for a secondary payer or the patient: no other patient of the
// remittance appears in it.
#include <string>
#include <string_view>

#include "core/privacy/redactor.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::exports {

// The text of a claim status code (CLP02) as read; "Other" for any other.
std::string claimStatusText(std::string_view status);

// `today` is the generation date (UTC, year-month-day).
std::string claimExtractPdf(const readers::Payment& payment, const readers::RemitClaim& claim,
                            privacy::Redactor& redactor, std::string_view today);

}  // namespace quorvial::exports
