/*
 * Condenses parsed remittance, submission and acknowledgement files into small JSON summaries of
 * counts, sums, distinct names and issues. The append functions gather their figures in one pass
 * and then write the object straight into a string. The tree-returning functions parse that same
 * text, so the two forms cannot drift apart. Keys are written by hand in sorted order, which is
 * also how nlohmann's default object orders them, so a new key belongs at its sorted place.
 */
#include "core/queries/summaries.hpp"

#include <set>
#include <string>
#include <vector>

#include "core/readers/json.hpp"
#include "core/readers/json_writer.hpp"

namespace quorvial::queries {

namespace {

// Distinct values in first-seen order. A file's claims mostly repeat the
// value before them (one payer, one billing TIN), which is taken as seen
// without a look-up.
class Distinct {
 public:
  void add(std::string_view value) {
    // The list check matters for the first value: last_ starts empty, so an empty first value
    // would otherwise be taken as already seen. Adding A, A, B, A gives the list A, B: the second
    // A stops here, the last one at the set.
    if (!list_.empty() && value == last_) return;
    last_.assign(value);
    if (seen_.insert(last_).second) list_.push_back(last_);
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::string last_;  // the value added last, always one of seen_
  std::set<std::string> seen_;
  std::vector<std::string> list_;
};

// An issue as the tree form writes it: its keys sorted.
void putSortedIssue(std::string& o, const readers::Issue& issue) {
  readers::jsonout::Obj j(o);
  j.text("code", issue.code);
  // An absent hint or segment index leaves its key out instead of writing null.
  if (issue.hint) j.text("hint", *issue.hint);
  j.text("message", issue.message);
  if (issue.segmentIndex) j.integer("segmentIndex", *issue.segmentIndex);
  j.text("severity", readers::severityName(issue.severity));
}

void putIssues(std::string& o, const std::vector<readers::Issue>& issues) {
  readers::jsonout::putList(o, issues, putSortedIssue);
}

std::int64_t count(std::size_t n) {
  return static_cast<std::int64_t>(n);
}

// Lets one helper serve all three file kinds by taking the append function as an argument. It
// costs a write and a parse, so callers that only need text should use the append form.
template <class Append, class File>
nlohmann::json viaText(Append append, int handle, const File& file) {
  std::string text;
  append(text, handle, file);
  return nlohmann::json::parse(text);
}

}  // namespace

// Claims, lines and money are summed over all payments of the file. Issues raised on payments
// appear only as a count, while the file's own issues are written out in full.
void appendRemitSummary(std::string& o, int handle, const readers::RemitFile& file) {
  long long claims = 0, lines = 0, paymentIssues = 0, unbalanced = 0;
  money::Cents billed = 0, paid = 0, plb = 0, amount = 0;
  Distinct payers;
  for (const readers::Payment& payment : file.payments) {
    payers.add(payment.payer.name);
    paymentIssues += static_cast<long long>(payment.issues.size());
    if (!payment.totals.balanced) ++unbalanced;
    plb += payment.totals.sumPlb;
    amount += payment.amount;
    for (const readers::RemitClaim& claim : payment.claims) {
      ++claims;
      lines += static_cast<long long>(claim.serviceLines.size());
      billed += claim.charge;
      paid += claim.paid;
    }
  }
  using readers::jsonout::putList;
  readers::jsonout::Obj j(o);
  j.integer("claims", claims);
  j.integer("handle", handle);
  j.text("id", file.id);
  putIssues(j.key("issues"), file.issues);
  j.text("kind", "835");
  j.text("name", file.name);
  // Payees get one entry per payment with no merging, unlike the payer names: three payments from
  // one payer to one payee give three payees and one payer name.
  putList(j.key("payees"), file.payments, [](std::string& out, const readers::Payment& payment) {
    readers::jsonout::Obj payee(out);
    payee.text("name", payment.payee.name);
    payee.text("npi", payment.payee.npi);
    payee.text("tin", payment.payee.tin);
  });
  readers::jsonout::putTexts(j.key("payerNames"), payers.list());
  j.integer("paymentIssues", paymentIssues);
  j.integer("payments", count(file.payments.size()));
  j.integer("serviceLines", lines);
  j.integer("size", file.size);
  {
    // The inner block ends this object's lifetime before the next key is written to the outer one.
    readers::jsonout::Obj totals(j.key("totals"));
    totals.integer("amount", amount);
    totals.integer("billed", billed);
    totals.integer("paid", paid);
    totals.integer("plb", plb);
  }
  j.integer("unbalancedPayments", unbalanced);
}

void appendSubmissionSummary(std::string& o, int handle, const readers::SubmissionFile& file) {
  long long lines = 0;
  money::Cents charge = 0;
  // Each list needs its own Distinct, because the shortcut compares with the value added last;
  // sharing one would mix TINs and names.
  Distinct tins, payers;
  for (const readers::SubmittedClaim& claim : file.claims) {
    lines += static_cast<long long>(claim.lines.size());
    charge += claim.charge;
    tins.add(claim.billingTin);
    payers.add(claim.payerName);
  }
  readers::jsonout::Obj j(o);
  readers::jsonout::putTexts(j.key("billingTins"), tins.list());
  j.integer("claims", count(file.claims.size()));
  j.integer("handle", handle);
  j.text("id", file.id);
  putIssues(j.key("issues"), file.issues);
  j.text("kind", file.kind);
  j.integer("lines", lines);
  j.text("name", file.name);
  readers::jsonout::putTexts(j.key("payerNames"), payers.list());
  // The nested object is a temporary that ends with this statement, before the outer object goes
  // out of scope.
  readers::jsonout::Obj(j.key("totals")).integer("charge", charge);
}

// Payer names come from the claim acknowledgements alone, so a file holding only batches has an
// empty list. A claim counts as rejected only when its level is exactly "rejected", whereas a
// batch carries its own flag.
void appendAckSummary(std::string& o, int handle, const readers::AckFile& file) {
  long long rejectedClaims = 0, rejectedBatches = 0;
  Distinct payers;
  for (const readers::ClaimAck& ack : file.claims) {
    if (ack.level == "rejected") ++rejectedClaims;
    payers.add(ack.payerName);
  }
  for (const readers::BatchAck& batch : file.batches)
    if (batch.rejected) ++rejectedBatches;
  readers::jsonout::Obj j(o);
  j.integer("batches", count(file.batches.size()));
  j.integer("claims", count(file.claims.size()));
  j.integer("handle", handle);
  j.text("id", file.id);
  putIssues(j.key("issues"), file.issues);
  j.text("kind", file.kind);
  j.text("name", file.name);
  readers::jsonout::putTexts(j.key("payerNames"), payers.list());
  j.integer("rejectedBatches", rejectedBatches);
  j.integer("rejectedClaims", rejectedClaims);
}

// Holds the same keys and values as the text from appendRemitSummary, so a change there shows up
// here without further edits.
nlohmann::json remitSummary(int handle, const readers::RemitFile& file) {
  return viaText(appendRemitSummary, handle, file);
}

nlohmann::json submissionSummary(int handle, const readers::SubmissionFile& file) {
  return viaText(appendSubmissionSummary, handle, file);
}

nlohmann::json ackSummary(int handle, const readers::AckFile& file) {
  return viaText(appendAckSummary, handle, file);
}

}  // namespace quorvial::queries
