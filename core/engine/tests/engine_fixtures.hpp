/*
 * Assembles engine input from the inside out: adjustments go into lines, lines into claims, claims
 * into payments or submissions, and those into files. Totals are summed on the way up, while ids
 * are given only at file level, so a record that never passes through remitFile or submissionFile
 * has none set here. Both sides default to the same patient name, which lets a remitted and a
 * submitted claim describe one person.
 */
#pragma once
// Small builders for remittance and submission records, so each engine test
// states only what matters to it.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::engine::testing {

// A file of the multi-payer fixtures, read whole.
inline std::string multiFixture(const std::string& name) {
  // Binary mode keeps the file's own line endings. A file that cannot be opened yields an empty
  // string, not an error, so a wrong name shows up later in the reader or the test.
  std::ifstream in(std::string(QUORVIAL_SOURCE_DIR) + "/core/engine/tests/fixtures/multi/" + name,
                   std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

using money::Cents;
using readers::Adjustment;

inline Adjustment adj(std::string group, std::string carc, Cents amount) {
  return Adjustment{std::move(group), std::move(carc), amount, "", 0};
}

// Charge, paid and adjustments are stored as given; nothing checks that they balance, so a test
// wanting a balanced line must pass matching amounts.
inline readers::ServiceLine line(std::string procedure, Cents charge, Cents paid,
                                 std::vector<Adjustment> adjustments = {},
                                 std::string date = "2026-03-02") {
  readers::ServiceLine l;
  l.procedure = std::move(procedure);
  l.charge = charge;
  l.paid = paid;
  l.units = "1";
  l.serviceDate = std::move(date);
  l.adjustments = std::move(adjustments);
  return l;
}

inline readers::RemitClaim claim(std::string pcn, std::vector<readers::ServiceLine> lines,
                                 std::string status = "1") {
  readers::RemitClaim c;
  c.pcn = std::move(pcn);
  c.status = std::move(status);
  // The claim's totals come from its lines, so charges of 10000 and 5000 give 15000. This has to
  // run before the lines are moved into the claim below.
  for (const auto& l : lines) {
    c.charge += l.charge;
    c.paid += l.paid;
  }
  c.serviceLines = std::move(lines);
  c.patient.last = "SMITH";
  c.patient.first = "JOHN";
  c.statementFrom = "2026-03-02";
  return c;
}

inline readers::Payment payment(std::string payer, std::vector<readers::RemitClaim> claims,
                                std::string date = "2026-03-20") {
  readers::Payment p;
  p.payer.name = std::move(payer);
  p.paymentDate = std::move(date);
  p.traceNumber = "TRN1";
  p.claims = std::move(claims);
  // The sum reads p.claims because the parameter was emptied by the move. Amount and both totals
  // get the same figure, so the payment starts out balanced.
  for (const auto& c : p.claims) p.amount += c.paid;
  p.totals.sumClaimPaid = p.amount;
  p.totals.expectedPayment = p.amount;
  return p;
}

// Gives every record its id the way the reader would.
inline readers::RemitFile remitFile(std::string id, std::vector<readers::Payment> payments) {
  readers::RemitFile f;
  f.id = id;
  f.name = id + ".835";
  for (std::size_t t = 0; t < payments.size(); ++t) {
    auto& p = payments[t];
    // Ids nest by zero-based position, parent first: in file "r1", the first line of the second
    // claim of the first payment is "r1:t0:c1:l0". Two files in one test need different ids to
    // keep these distinct.
    p.id = id + ":t" + std::to_string(t);
    p.fileId = id;
    for (std::size_t c = 0; c < p.claims.size(); ++c) {
      auto& cl = p.claims[c];
      cl.id = p.id + ":c" + std::to_string(c);
      for (std::size_t l = 0; l < cl.serviceLines.size(); ++l)
        cl.serviceLines[l].id = cl.id + ":l" + std::to_string(l);
    }
  }
  f.payments = std::move(payments);
  return f;
}

// A claim without lines has nothing at stake, so by default it gets one line
// of its whole charge.
inline readers::SubmittedLine submittedLine(std::string procedure, Cents charge,
                                            std::string date = "");

inline readers::SubmittedClaim submitted(std::string pcn, Cents charge, std::string serviceDate,
                                         std::vector<readers::SubmittedLine> lines = {}) {
  // The default line carries no date of its own; only the claim does.
  if (lines.empty()) lines.push_back(submittedLine("99213", charge));
  readers::SubmittedClaim c;
  c.source = "837P";
  c.pcn = std::move(pcn);
  c.charge = charge;
  c.serviceDate = serviceDate;
  // The claim counts as submitted on its service day unless the test changes the field afterwards.
  c.submittedDate = serviceDate;
  c.payerName = "ACME HEALTH";
  c.patient.last = "SMITH";
  c.patient.first = "JOHN";
  c.lines = std::move(lines);
  return c;
}

// The default for date sits on the earlier declaration, which submitted() needs; C++ forbids
// repeating it here.
inline readers::SubmittedLine submittedLine(std::string procedure, Cents charge, std::string date) {
  readers::SubmittedLine l;
  l.procedure = std::move(procedure);
  l.charge = charge;
  l.units = "1";
  l.serviceDate = std::move(date);
  return l;
}

inline readers::SubmissionFile submissionFile(std::string id,
                                              std::vector<readers::SubmittedClaim> claims) {
  readers::SubmissionFile f;
  f.id = id;
  f.kind = "837P";
  // Submitted claims sit directly under the file, so the ids have no payment level: "s1:c0",
  // "s1:c1".
  for (std::size_t i = 0; i < claims.size(); ++i) claims[i].id = id + ":c" + std::to_string(i);
  f.claims = std::move(claims);
  return f;
}

}  // namespace quorvial::engine::testing
