#pragma once
// Every number that ranks the recovery queue, in one place: the price
// tolerance, the appealability of each kind of item, the urgency floors and
// the factors that lower or raise a score. The steps that use them name them.
#include "core/codes/carc.hpp"
#include "core/engine/categories.hpp"

namespace quorvial::engine::scoring {

// An allowed amount below a price by more than the larger of these is short.
inline constexpr long long kToleranceFloorCents = 500;
inline constexpr double kToleranceShare = 0.03;

// Appealability of the kinds whose value does not depend on the codes.
inline constexpr double kUnderpaymentAppealability = 0.85;
inline constexpr double kCo45ZeroAppealability = 0.7;
inline constexpr double kDowncodeAppealability = 1;
inline constexpr double kCobAppealability = 0.5;

// Denials: the best value among the non-PR adjustments the item rests on.
inline constexpr double kLateFilingCodeAppealability =
    0.3;                                                  // reason code 29, whatever its category
inline constexpr double kUnknownCodeAppealability = 0.5;  // a code the table lacks
inline constexpr double kDenialFallbackAppealability = 0.5;  // nothing better than 0
inline double categoryAppealability(codes::CarcCategory category) {
  switch (category) {
    case codes::CarcCategory::appeal:
      return 1;
    case codes::CarcCategory::rebill:
      return 0.8;
    case codes::CarcCategory::eligibility:
    case codes::CarcCategory::cob:
      return 0.5;
    default:
      return 0;
  }
}

// Provider-level takebacks.
inline constexpr double kPlbBeyondLookbackAppealability = 0.85;
inline constexpr double kPlbWithinLookbackAppealability = 0.6;

// Unpaid submissions.
inline constexpr double kOpenSubmissionAppealability = 1;
inline constexpr double kLostSubmissionAppealability = 0.15;
// A follow-up the payer acknowledged in time whose filing deadline has passed.
inline constexpr double kProvedLateAppealability = 0.7;
inline constexpr double kProvedLateScoreFactor = 0.7;
inline constexpr double kProvedLateUrgencyFloor = 1;

// Urgency by days left to the deadline (`urgencyWeight`).
inline constexpr double kUrgencyNoDeadline = 1;
inline constexpr double kUrgencyExpired = 0.1;  // below 0
inline constexpr double kUrgencyTwoWeeks = 2;   // 0 to 14
inline constexpr double kUrgencyMonth = 1.5;    // 15 to 30
inline constexpr double kUrgencyLater = 1;      // above 30

// Urgency floors: a downcode that is not expired, a rejected claim that is not lost.
inline constexpr double kDowncodeUrgencyFloor = 1.5;
inline constexpr double kRejectUrgencyFloor = 1.5;

// A payer acknowledgement that proves timely filing raises a late-filing denial to this.
inline constexpr double kTimelyProofAppealability = 0.85;

}  // namespace quorvial::engine::scoring
