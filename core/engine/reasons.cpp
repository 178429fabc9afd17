/*
 * Words the sentences and rule labels the user reads, from findings that are already decided.
 * Nothing is kept between calls: a function takes its finding, picks a wording and returns a new
 * string. Sentences made of many short pieces go through `joined`, with amounts and counts held on
 * the stack by MoneyText and NumberText; the others use plain concatenation. `followUp` and
 * `takeback` choose between several wordings, so the order of their tests decides what the user is
 * told.
 */
#include "core/engine/reasons.hpp"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "core/money/money.hpp"

namespace quorvial::engine::reasons {

namespace {

// Spelled as UTF-8 bytes, so the text does not depend on the encoding assumed for the source.
// Being a plain pointer, it can be added with + only when the other operand is already a
// std::string.
constexpr const char* kDash = " \xE2\x80\x94 ";  // an em dash with a blank each side

// The concatenations below need this copy, since std::string has no + for a string_view.
std::string str(std::string_view s) {
  return std::string(s);
}

// "<first> days" and so on, where the number is the only variable part.
std::string number(long long n) {
  return std::to_string(n);
}

// The pieces in one string, sized once: the queue's sentences are built for
// every line that makes an item, again on every analysis.
std::string joined(std::initializer_list<std::string_view> parts) {
  // The pieces are views, so what they point to must live until the call returns. A temporary such
  // as `MoneyText(x).view()` in the argument list does, because it is destroyed only at the end of
  // the full expression.
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  // Most sentences fit a buffer on the stack, put together there and copied
  // into the string whole.
  char buf[256];
  // A sentence of exactly 256 bytes still fits, because the string is made from pointer and length
  // and needs no terminator.
  if (size <= sizeof buf) {
    char* at = buf;
    for (std::string_view part : parts) {
      // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes;
      // `denial` passes such a view when there is no title.
      if (!part.empty()) std::memcpy(at, part.data(), part.size());
      at += part.size();
    }
    return std::string(buf, size);
  }
  // Longer sentences are reserved at their full size, so the appends never reallocate.
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out.append(part);
  return out;
}

// How the payer acknowledged the claim: "accepted into adjudication on …
// (277CA A2)" or "received on … (277CA A1)".
std::string statusPhrase(const AckMatch& entry) {
  // Reads `entry.claim` without a test, so the caller must know that a claim acknowledgement
  // exists. Any level other than "accepted" is worded as received.
  return std::string(entry.claim->level == "accepted" ? "accepted into adjudication" : "received") +
         " on " + entry.firstAcceptedDate + " (277CA " + entry.claim->category + ")";
}

// Cents as money() writes them ("$" and the decimal dollars), held in place
// for a sentence put together in one piece.
class MoneyText {
 public:
  // `writeDecimal` returns the end of what it wrote, and measuring from `buf_` counts the dollar
  // sign too: 1250 cents gives "$12.50" and a size of 6.
  explicit MoneyText(Cents cents) {
    buf_[0] = '$';
    size_ = static_cast<std::size_t>(money::writeDecimal(buf_ + 1, cents) - buf_);
  }
  // Points into this object, so it must not outlive it.
  std::string_view view() const { return {buf_, size_}; }

 private:
  char buf_[32];
  std::size_t size_ = 0;
};

// A count, likewise held in place.
class NumberText {
 public:
  // The longest long long, with its sign, takes 20 characters, so the 24 bytes always suffice and
  // the error code of to_chars need not be looked at.
  explicit NumberText(long long n) {
    size_ = static_cast<std::size_t>(std::to_chars(buf_, buf_ + sizeof buf_, n).ptr - buf_);
  }
  std::string_view view() const { return {buf_, size_}; }

 private:
  char buf_[24];
  std::size_t size_ = 0;
};

}  // namespace

// Copies the characters out, because the view ends with the local `text`.
std::string money(Cents cents) {
  MoneyText text(cents);
  return std::string(text.view());
}

std::string sharedPcnNote(std::size_t count, std::string_view pcn) {
  return number(static_cast<long long>(count)) + " submitted claims share PCN " + str(pcn) +
         "; review for split or duplicate submissions.";
}

std::string patientDateNote() {
  return "Matched by patient + DOS fallback (no PCN match); confirm claim pairing.";
}

std::string patientDateChargeNote() {
  return "Matched by patient + DOS + charge fallback (no PCN match).";
}

std::string ambiguousPatientDateNote(std::size_t count, std::string_view date) {
  return number(static_cast<long long>(count)) + " submitted claims match patient + DOS (" +
         str(date) + "); review ambiguous pairing.";
}

std::string reversal() {
  return "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.";
}

std::string forwarded(const std::optional<std::string>& crossoverPayer) {
  return "Processed and forwarded to secondary payer" +
         (crossoverPayer ? " (" + *crossoverPayer + ")" : std::string()) +
         "; confirm crossover receipt and secondary payment.";
}

// With no billed code the other fields are not read. Otherwise the optional parts drop out as
// empty pieces: 99214 paid as 99213 with both flags set gives "Billed 99214, paid as 99213 (lower
// level); CARC 186 level-of-care change."
std::string downcode(const Downcode& found) {
  if (found.billed.empty()) return "CARC 186 level-of-care change adjustment.";
  return joined({"Billed ", found.billed, ", paid as ", found.procedure,
                 found.lowerLevel ? " (lower level)" : "",
                 found.has186 ? "; CARC 186 level-of-care change" : "", "."});
}

std::string co45Zero() {
  return std::string("Entire line written off as CO-45 with $0 paid") + kDash +
         "fee-schedule load or contract error is likely.";
}

// Without a key adjustment the title is ignored too. Group CO and code 50 with no title give
// "Denied CO-50."; a title follows the code after a colon.
std::string denial(const Adjustment* key, const std::string* title) {
  if (key == nullptr) return "Claim denied (CLP02=4).";
  return joined({"Denied ", key->group(), "-", key->carc(), title != nullptr ? ": " : "",
                 title != nullptr ? std::string_view(*title) : std::string_view(), "."});
}

// The pointers in `denials` must not be null. CO-50 and CO-97 with a total of 2500 give "Partially
// denied: CO-50, CO-97 reduced payment by $25.00."
std::string partialDenial(std::span<const Adjustment* const> denials, Cents total) {
  std::string out = "Partially denied: ";
  for (std::size_t i = 0; i < denials.size(); ++i)
    out.append(i > 0 ? ", " : "")
        .append(denials[i]->group())
        .append(1, '-')
        .append(denials[i]->carc());
  out.append(" reduced payment by ").append(MoneyText(total).view()).append(1, '.');
  return out;
}

std::string contractUnderpayment(Cents allowed, Cents price, std::string_view procedure,
                                 std::string_view priceLabel) {
  return joined({"Allowed ", MoneyText(allowed).view(), " vs. expected ", MoneyText(price).view(),
                 " for ", procedure, " (", priceLabel, ")."});
}

// Goes through the two-part form, so a sentence built in one call and one built on a shared tail
// read the same.
std::string baselineUnderpayment(Cents allowed, Cents baseline, std::string_view procedure,
                                 std::string_view method, int samples) {
  return baselineUnderpayment(allowed,
                              baselineUnderpaymentTail(baseline, procedure, method, samples));
}

// Begins with a blank and ends with the full stop, because it is set directly after the allowed
// amount. A baseline of 11000 over 12 samples starts " vs. this payer's usual $110.00".
std::string baselineUnderpaymentTail(Cents baseline, std::string_view procedure,
                                     std::string_view method, int samples) {
  return joined({" vs. this payer's usual ", MoneyText(baseline).view(), " for ", procedure, " (",
                 method, " of ", NumberText(samples).view(), " lines)."});
}

// Adds nothing between amount and tail, so `tail` has to bring its own leading blank, as
// `baselineUnderpaymentTail` writes it.
std::string baselineUnderpayment(Cents allowed, std::string_view tail) {
  return joined({"Allowed ", MoneyText(allowed).view(), tail});
}

std::string baselineRuleLabel(std::string_view method, int samples) {
  return joined({"Historical ERA baseline (", method, ", n=", NumberText(samples).view(), ")"});
}

// `lookbackDays` is read only for a takeback beyond the window. A missing reference is worded in
// both cases, as "(ref none)" there and as "with no claim reference" in the other sentence.
std::string takeback(const Takeback& found) {
  if (found.beyondLookback)
    return "PLB " + str(found.reason) + " takeback of " + money(found.amount) + " (ref " +
           (found.reference.empty() ? std::string("none") : str(found.reference)) + ") exceeds " +
           number(found.lookbackDays) + "-day lookback window" + kDash + "dispute recovery.";
  return "PLB " + str(found.reason) + " offset of " + money(found.amount) +
         (found.reference.empty() ? std::string(" with no claim reference")
                                  : " (ref " + str(found.reference) + ")") +
         " reduced this deposit.";
}

std::string lookbackRuleLabel(long long lookbackDays) {
  return "Lookback >" + number(lookbackDays) + "d";
}

// `lost` matters only when there is a deadline; with an empty one the sentence stops after
// "Correct and resubmit".
std::string frontEndReject(const AckMatch& entry, std::string_view deadline, bool lost) {
  std::string out = ackSentence(entry) +
                    ". The payer has no claim on file, so no 835 will come. Correct and resubmit";
  if (!deadline.empty())
    out += lost ? kDash + std::string("timely filing passed on ") + str(deadline)
                : " before timely filing closes on " + str(deadline);
  return out + ".";
}

// The first test that holds picks the wording. Acceptance in time is tested first, split by
// whether the deadline has passed, since it changes the advice from finding proof to using it.
// Whenever `acceptedInTime` is set, `entry` and its claim must be present, because `statusPhrase`
// reads both.
std::string followUp(const FollowUp& found) {
  const std::string age = number(found.age);
  const std::string deadline = str(found.deadline);
  if (found.acceptedInTime && found.deadlinePassed)
    return "Submitted " + age + " days ago, no 835 loaded. Timely filing passed on " + deadline +
           ", but the payer " + statusPhrase(*found.entry) + kDash +
           "inside the filing limit. Keep the 277CA as proof and dispute any CO-29 denial.";
  if (found.acceptedInTime)
    return "Submitted " + age + " days ago, no 835 loaded. The payer " +
           statusPhrase(*found.entry) +
           ", so it is in adjudication: request status (276/277) or call the payer before "
           "timely filing closes on " +
           deadline + ".";
  // From here on no acceptance in time is known and `entry` may be null. A missing or rejected
  // batch falls through to the wordings below, and an accepted batch without a date shows "?".
  const AckMatch* entry = found.entry;
  if (entry != nullptr && entry->batch != nullptr && !entry->batch->rejected)
    return "Follow-up lead: submitted " + age +
           " days ago with no matching 835. The clearinghouse accepted the 837 batch on " +
           (entry->batch->ackDate.empty() ? std::string("?") : entry->batch->ackDate) + " (999 " +
           entry->batch->result + "), but no payer 277CA acceptance is loaded" + kDash +
           "check that the claim reached the payer" +
           (deadline.empty() ? std::string() : " before " + deadline) + ".";
  if (found.deadlinePassed)
    return "Follow-up lead: submitted " + age +
           " days ago with no matching 835 loaded. Timely filing passed on " + deadline + kDash +
           "load the clearinghouse 999/277CA files to check for acceptance proof before "
           "appealing.";
  // The deadline has not passed or there is none; in the latter case the sentence ends at "closes"
  // with no date.
  return "Follow-up lead: submitted " + age +
         " days ago with no matching 835 loaded. Load the clearinghouse 277CA to confirm the "
         "payer accepted it before timely filing closes" +
         (deadline.empty() ? std::string() : " on " + deadline) + ".";
}

std::string timelyFilingRuleLabel(std::string_view ruleLabel) {
  return str(ruleLabel) + " timely filing";
}

// Starts with a blank because it is joined to a sentence that already stands. Unlike
// `statusPhrase`, it tests the claim pointer before reading the level.
std::string timelyFilingProof(const AckMatch& entry) {
  const bool accepted = entry.claim != nullptr && entry.claim->level == "accepted";
  return std::string(" Timely-filing proof: the 277CA shows the claim ") +
         (accepted ? "accepted" : "received") + " on " + entry.firstAcceptedDate + kDash +
         "attach it to the appeal.";
}

}  // namespace quorvial::engine::reasons
