/*
 * Checks which payments and claims a scope keeps, by TIN, by NPI when the TIN is empty, and by
 * file assignment. Most tests build the same Loaded set, filter it, and compare kept ids or
 * positions and the counts. The scopes point into that set, so it has to stay alive as long as
 * they are read. Its remittances hold six payments, and kept plus excluded has to come to six in
 * each TIN-filtered case.
 */
#include "core/privacy/scope.hpp"

#include <gtest/gtest.h>

namespace quorvial::privacy {
namespace {

using readers::Payment;
using readers::RemitFile;
using readers::SubmissionFile;
using readers::SubmittedClaim;

Payment payment(std::string id, std::string tin, std::string npi) {
  Payment p;
  p.id = std::move(id);
  p.payee.tin = std::move(tin);
  p.payee.npi = std::move(npi);
  return p;
}

SubmittedClaim submitted(std::string id, std::string tin, std::string npi) {
  SubmittedClaim c;
  c.id = std::move(id);
  c.billingTin = std::move(tin);
  c.billingNpi = std::move(npi);
  return c;
}

// Turns positions back into ids, so the expectations name payments and also show their order.
std::vector<std::string> paymentIds(const ScopedRemit& scoped) {
  std::vector<std::string> ids;
  for (std::size_t i : scoped.payments) ids.push_back(scoped.file->payments[i].id);
  return ids;
}

// Payments a and e and claims x and z carry the workspace key, e and z through the NPI. c, f and y
// have neither number; b, d and w belong to others.
struct Loaded {
  RemitFile mixed, other, unknown, empty;
  SubmissionFile subs;
  Loaded() {
    mixed.id = "r1";
    mixed.payments = {payment("a", "12-3456789", ""), payment("b", "999999999", ""),
                      payment("c", "", "")};
    other.id = "r2";
    other.payments = {payment("d", "999999999", "1"), payment("e", "", "123456789")};
    unknown.id = "r3";
    unknown.payments = {payment("f", "", "")};
    empty.id = "r4";
    subs.id = "s1";
    subs.claims = {submitted("x", "123456789", ""), submitted("y", "", ""),
                   submitted("z", "", "12 3456 789"), submitted("w", "888", "")};
  }
  std::vector<const RemitFile*> remits() const { return {&mixed, &other, &unknown, &empty}; }
};

TEST(Scope, NormalizeTin) {
  EXPECT_EQ(normalizeTin("12-3456789"), "123456789");
  // The two bytes of "é" and the punctuation vanish, leaving the three letters in upper case.
  EXPECT_EQ(normalizeTin(" ab-c\xC3\xA9 "), "ABC");
  EXPECT_EQ(normalizeTin("--"), "");
}

TEST(Scope, WithoutATinEverythingPasses) {
  Loaded loaded;
  // None of these leaves a letter or digit, so each must act like no TIN at all.
  for (const char* tin : {"", "--", " "}) {
    WorkspaceScope scope = filterByWorkspace(loaded.remits(), {&loaded.subs}, tin);
    ASSERT_EQ(scope.remits.size(), 4u) << tin;  // the file without payments too
    EXPECT_EQ(scope.remits[3].file, &loaded.empty);
    EXPECT_EQ(paymentIds(scope.remits[0]), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(scope.subs.size(), 1u);
    EXPECT_EQ(scope.excludedRemitPayments, 0);
    EXPECT_EQ(scope.excludedSubmissions, 0);
    // c and f; e is not counted because its NPI gives it a key.
    EXPECT_EQ(scope.unknownTinPayments, 2);
    EXPECT_EQ(scope.unknownTinSubmissions, 1);
  }
}

TEST(Scope, KeepsTheWorkspaceTinWithAndWithoutUnknowns) {
  Loaded loaded;
  WorkspaceScope scope = filterByWorkspace(loaded.remits(), {&loaded.subs}, "123456789");
  ASSERT_EQ(scope.remits.size(), 2u);
  EXPECT_EQ(paymentIds(scope.remits[0]), (std::vector<std::string>{"a"}));
  EXPECT_EQ(paymentIds(scope.remits[1]), (std::vector<std::string>{"e"}));  // matched by NPI
  // Six payments less a and e; the files that drop out entirely still count with what they held.
  EXPECT_EQ(scope.excludedRemitPayments, 4);
  ASSERT_EQ(scope.subs.size(), 1u);
  EXPECT_EQ(scope.subs[0].claims, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(scope.excludedSubmissions, 2);
  EXPECT_EQ(scope.unknownTinPayments, 2);  // over every file, other TINs' too
  EXPECT_EQ(scope.unknownTinSubmissions, 1);

  ScopeOptions withUnknown;
  withUnknown.includeUnknownTin = true;
  // Entries without a key now pass as well: c and f join a and e, which leaves b and d excluded.
  scope = filterByWorkspace(loaded.remits(), {&loaded.subs}, "12-3456789", withUnknown);
  ASSERT_EQ(scope.remits.size(), 3u);
  EXPECT_EQ(paymentIds(scope.remits[0]), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(paymentIds(scope.remits[2]), (std::vector<std::string>{"f"}));
  EXPECT_EQ(scope.excludedRemitPayments, 2);
  EXPECT_EQ(scope.subs[0].claims, (std::vector<std::size_t>{0, 1, 2}));

  auto files = scopedRemitFiles(scope);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].payments.size(), 2u);
  // Positions close up in the copy: c is third in the loaded file but second here.
  EXPECT_EQ(files[0].payments[1].id, "c");
  EXPECT_EQ(scopedSubmissionFiles(scope)[0].claims.size(), 3u);
}

TEST(Scope, AssignedFilesBelongToTheirWorkspace) {
  Loaded loaded;
  // The number given for r1 is not a workspace id and is ignored, so r1 is still filtered by TIN
  // and keeps only a. r2 is assigned to the active workspace and keeps d too, despite its other
  // TIN.
  ScopeOptions options = scopeOptionsFromJson(nlohmann::json::parse(
      R"({"assignedFileWs": {"r2": "ws-1", "r1": 5}, "activeWsId": "ws-1"})"));
  WorkspaceScope scope = filterByWorkspace(loaded.remits(), {}, "123456789", options);
  ASSERT_EQ(scope.remits.size(), 2u);
  EXPECT_EQ(paymentIds(scope.remits[1]), (std::vector<std::string>{"d", "e"}));
  // Now r2 belongs to a workspace that is not active, so all of it goes, even e, whose key
  // matches.
  options.activeWsId = "default";
  scope = filterByWorkspace(loaded.remits(), {}, "123456789", options);
  ASSERT_EQ(scope.remits.size(), 1u);
  EXPECT_EQ(scope.remits[0].file, &loaded.mixed);

  nlohmann::json j = scopeJson(scope);
  EXPECT_EQ(j["remits"], nlohmann::json::parse(R"([{"fileId": "r1", "paymentIds": ["a"]}])"));
  // Only a is kept of the six payments.
  EXPECT_EQ(j["excludedRemitPayments"], 5);
  EXPECT_EQ(j["unknownTinPayments"], 2);
}

}  // namespace
}  // namespace quorvial::privacy
