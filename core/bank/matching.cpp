/*
 * Pairs payments with deposits in one greedy pass. Each deposit is first reduced to comparable
 * keys and a day number; then each payment, in the order given, looks among the unused deposits by
 * trace and, only if no trace candidate is found, by equal net amount and near date. A deposit
 * that is taken is closed to later payments, so the order of payments affects the result. The
 * overloads for payments and files convert their input and end in the same matcher.
 */
#include "core/bank/matching.hpp"

#include <cstdlib>
#include <unordered_set>

#include "core/engine/calendar.hpp"

namespace quorvial::bank {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The day number of an ISO date written as YYYY-MM-DD; a month or day beyond
// its range rolls over into the next, as elsewhere in the engine. Any other
// form (a three-digit year, letters) cannot be read.
std::optional<long long> dayNumber(const std::string& date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isDigit(date[i])) return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) {
    long long v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (date[i] - '0');
    return v;
  };
  return engine::daysFromCivil(number(0, 4), number(5, 2), number(8, 2));
}

// What the matcher needs of the deposit at the same index. `dated` and `day` are separate because
// a missing date passes the date test, while a date that is present but unreadable fails against a
// dated payment.
struct PreparedDeposit {
  std::string traceKey;
  std::string descriptionKey;
  std::optional<long long> day;
  bool dated = false;
  bool used = false;
};

// The minimum length applies to the contained text, not the containing one, and also rules out an
// empty needle, which find would report at position 0.
bool containsKey(const std::string& haystack, const std::string& needle) {
  return needle.size() >= kMinPartialTrace && haystack.find(needle) != std::string::npos;
}

// Either trace may hold only part of the other, so containment is tried both ways: a deposit's
// "00123456" matches the payment key "123456" and the reverse. A description is only searched for
// the payment's key. A key shorter than kMinPartialTrace can match only by equality with the
// deposit's trace.
bool isTraceCandidate(const PreparedDeposit& d, const std::string& key) {
  if (!d.traceKey.empty()) {
    if (d.traceKey == key || containsKey(d.traceKey, key) || containsKey(key, d.traceKey))
      return true;
  }
  return !d.descriptionKey.empty() && containsKey(d.descriptionKey, key);
}

}  // namespace

PaymentRef paymentRef(const readers::Payment& payment) {
  return {payment.id, payment.amount, payment.creditDebit, payment.traceNumber,
          payment.paymentDate};
}

DepositTieOut matchDeposits(const std::vector<PaymentRef>& payments,
                            const std::vector<BankDeposit>& deposits) {
  DepositTieOut out;
  std::vector<PreparedDeposit> prepared(deposits.size());
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < deposits.size(); ++i) {
    const BankDeposit& d = deposits[i];
    prepared[i].traceKey = normalizeTrace(d.trace);
    prepared[i].descriptionKey = normalizeTrace(d.description);
    prepared[i].dated = !d.date.empty();
    prepared[i].day = dayNumber(d.date);
    // The trace is compared in normalized form, so "12-34" and "1234" are equal here. Duplicates
    // are only counted, one for each repeat after the first, and stay available for matching.
    std::string key = d.date + "|" + std::to_string(d.amount) + "|" + prepared[i].traceKey;
    if (!seen.insert(std::move(key)).second) ++out.duplicateDepositsCount;
  }

  out.matches.reserve(payments.size());
  std::vector<std::size_t> candidates;
  for (const PaymentRef& p : payments) {
    // A debit payment looks for a negative deposit: an amount of 500 with "D" gives a net of -500.
    const Cents net = p.creditDebit == "D" ? -p.amount : p.amount;
    const bool paymentDated = !p.paymentDate.empty();
    const std::optional<long long> paymentDay = dayNumber(p.paymentDate);
    // A missing date on either side passes; a date that cannot be read
    // never counts as missing, and is never near a readable one.
    auto withinFiveDays = [&](const PreparedDeposit& d) {
      if (!paymentDated || !d.dated) return true;
      if (!paymentDay || !d.day) return false;
      // Both ends count: a payment dated the 10th accepts deposits from the 5th to the 15th.
      return std::llabs(*d.day - *paymentDay) <= 5;
    };
    auto fits = [&](std::size_t i) {
      return deposits[i].amount == net && withinFiveDays(prepared[i]);
    };

    DepositMatch m;
    m.paymentId = p.id;
    // Used for trace matches only. The amounts may differ, and the deposit is used up all the
    // same: 9500 deposited for a net of 10000 gives diffCents -500 and amount_mismatch.
    auto take = [&](std::size_t i) {
      prepared[i].used = true;
      m.deposit = i;
      m.diffCents = deposits[i].amount - net;
      m.status = m.diffCents == 0 ? "matched_trace" : "amount_mismatch";
      m.confidence = m.diffCents == 0 ? "exact" : "low";
    };
    // Marks no deposit as used: a later payment can still take one, and those nobody takes are
    // listed in unmatchedDeposits too.
    auto ambiguous = [&](std::vector<std::size_t> all) {
      m.status = "multiple_candidates";
      m.confidence = "ambiguous";
      m.candidates = std::move(all);
      m.diffCents = 0;
    };

    const std::string key = normalizeTrace(p.traceNumber);
    candidates.clear();
    if (!key.empty())
      for (std::size_t i = 0; i < deposits.size(); ++i)
        if (!prepared[i].used && isTraceCandidate(prepared[i], key)) candidates.push_back(i);

    // A single trace candidate is taken whatever its amount or date; these are consulted only to
    // choose among several.
    if (candidates.size() == 1) {
      take(candidates[0]);
    } else if (candidates.size() > 1) {
      std::optional<std::size_t> only;
      int fitting = 0;
      for (std::size_t i : candidates)
        if (fits(i)) {
          ++fitting;
          only = i;
        }
      // If none or several fit, all trace candidates are reported, not just the fitting ones: with
      // three candidates of which two fit, the list holds three.
      if (fitting == 1)
        take(*only);
      else
        ambiguous(candidates);
    } else {
      for (std::size_t i = 0; i < deposits.size(); ++i)
        if (!prepared[i].used && fits(i)) candidates.push_back(i);
      if (candidates.size() > 1) {
        ambiguous(candidates);
      } else if (candidates.size() == 1) {
        // Not done through take(), which would report this weaker match as matched_trace with
        // exact confidence.
        prepared[candidates[0]].used = true;
        m.deposit = candidates[0];
        m.status = "matched_amount_date";
        m.confidence = "low";
        m.diffCents = 0;
      } else {
        m.status = "missing_deposit";
        m.confidence = "none";
        // The difference is counted as if 0 had been deposited: a net of 10000 gives -10000.
        m.diffCents = -net;
      }
    }

    // matchedCount includes the low-confidence matches. Each payment adds to exactly one of
    // matched, ambiguous, missing and mismatch, so these four sum to the number of payments.
    if (m.status == "matched_trace" || m.status == "matched_amount_date") ++out.matchedCount;
    if (m.status == "matched_amount_date") ++out.lowConfidenceCount;
    if (m.status == "multiple_candidates") ++out.ambiguousCount;
    if (m.status == "missing_deposit") ++out.missingDepositCount;
    if (m.status == "amount_mismatch") ++out.mismatchCount;
    out.matches.push_back(std::move(m));
  }

  for (std::size_t i = 0; i < deposits.size(); ++i)
    if (!prepared[i].used) out.unmatchedDeposits.push_back(i);
  return out;
}

// The pointers lead into the files' own payment lists, so the files must outlive the result and
// their lists must not change meanwhile.
std::vector<const readers::Payment*> paymentsOf(
    const std::vector<const readers::RemitFile*>& remits) {
  std::vector<const readers::Payment*> out;
  for (const readers::RemitFile* file : remits)
    for (const readers::Payment& p : file->payments) out.push_back(&p);
  return out;
}

DepositTieOut matchDeposits(const std::vector<const readers::Payment*>& payments,
                            const std::vector<BankDeposit>& deposits) {
  std::vector<PaymentRef> refs;
  refs.reserve(payments.size());
  for (const readers::Payment* p : payments) refs.push_back(paymentRef(*p));
  return matchDeposits(refs, deposits);
}

DepositTieOut matchDeposits(const std::vector<const readers::RemitFile*>& remits,
                            const std::vector<BankDeposit>& deposits) {
  return matchDeposits(paymentsOf(remits), deposits);
}

}  // namespace quorvial::bank
