/*
 * Checks how an expected price is found for a procedure, from the Medicare schedule or from
 * contract fee rows, and how such rows are read from CSV text. lookupExpectedAllowed is given the
 * rows and the schedule settings together, and its label tells which of them set the price. The
 * schedule answers only when it is enabled, the payer counts as Medicare and the date passes the
 * year check; contract rows need none of these.
 */
#include "core/engine/pricing.hpp"

#include <gtest/gtest.h>

namespace quorvial::engine {
namespace {

TEST(MpfsPrice, Table) {
  MpfsSettings national = mpfsDefaults();
  MpfsSettings facility = national;
  facility.nonFacility = false;
  MpfsSettings qpp = national;
  qpp.qpp = true;
  MpfsSettings manhattan = national;
  // Only the three factors change; the copy keeps the other national settings, non-facility
  // pricing included.
  manhattan.workGpci = 1.069, manhattan.peGpci = 1.183, manhattan.mpGpci = 1.564;
  EXPECT_EQ(mpfsPrice("99213", national), 9118);
  EXPECT_EQ(mpfsPrice(" 99213 ", facility), 6680);
  EXPECT_EQ(mpfsPrice("99213", qpp), 9164);
  EXPECT_EQ(mpfsPrice("99214", manhattan), 14620);
  // A procedure that can't be priced gives an empty result, not a price of 0.
  EXPECT_EQ(mpfsPrice("99221", national), std::nullopt);
  EXPECT_EQ(mpfsRvus.size(), 29u);
  EXPECT_EQ(mpfsLocalities.size(), 21u);
}

TEST(MpfsYearCheck, OnlyTheScheduleYear) {
  // Only a readable year other than 2026 fails. An empty, short or non-numeric date passes, so a
  // line without a usable date can still be priced.
  const std::pair<const char*, bool> cases[] = {{"", true},
                                                {"202", true},
                                                {"2026-05-01", true},
                                                {"2025-12-31", false},
                                                {"2027-01-01", false},
                                                {"abcd-01-01", true}};
  for (const auto& [date, ok] : cases) EXPECT_EQ(mpfsYearCheck(date), ok) << date;
}

TEST(LookupExpectedAllowed, ContractRowsBySpecificity) {
  std::vector<FeeRate> rows = {
      {"a", "*", "99213", std::string("25"), 9000, std::nullopt},
      {"b", "BLUEPEAK", "99213", std::nullopt, 9500, std::nullopt},
      {"c", "bluepeak", "99213", std::nullopt, 9900, std::nullopt},
      {"d", "*", "99214", std::string("25"), 12000, std::nullopt},
      {"e", "*", "99215", std::nullopt, 15000, std::nullopt},
  };
  // Row b wins over a: a named payer outranks the wildcard even though a also matches modifier 25.
  // Row c differs from b only in letter case and price, and the earlier b is the one returned.
  auto price =
      lookupExpectedAllowed("BluePeak Health Plan", "", "99213", {"25"}, rows, std::nullopt, "");
  ASSERT_TRUE(price);
  EXPECT_EQ(*price,
            (ExpectedPrice{9500, EvidenceTier::contract, "Contract fee schedule (BLUEPEAK)"}));
  // A row with a modifier needs that modifier on the line, so row d gives nothing here; row e has
  // none and accepts a line with 59.
  EXPECT_FALSE(lookupExpectedAllowed("X", "", "99214", {}, rows, std::nullopt, ""));
  auto withModifier = lookupExpectedAllowed("X", "", "99214", {" 25"}, rows, std::nullopt, "");
  ASSERT_TRUE(withModifier);
  EXPECT_EQ(withModifier->label, "Contract fee schedule (* \xC2\xB7 mod 25)");
  EXPECT_EQ(lookupExpectedAllowed("X", "", "99215", {"59"}, rows, std::nullopt, "")->allowedCents,
            15000);
}

TEST(LookupExpectedAllowed, MedicareSchedule) {
  MpfsSettings on = mpfsDefaults();
  on.enabled = true;
  auto price = lookupExpectedAllowed("MEDICARE PART B", "", "99213", {}, {}, on, "2026-02-01");
  ASSERT_TRUE(price);
  EXPECT_EQ(price->allowedCents, 9118);
  // The literal is split after the en dash because a hex escape takes in every hex digit that
  // follows; joined to 2026 it would no longer be one byte.
  EXPECT_EQ(price->label,
            "Medicare MPFS CY 2026 (2026-01-01\xE2\x80\x93"
            "2026-12-31 \xC2\xB7 Non-facility \xC2\xB7 "
            "National average (1.000 / 1.000 / 1.000))");
  EXPECT_FALSE(lookupExpectedAllowed("MEDICARE", "", "99213", {}, {}, on, "2025-12-31"));
  EXPECT_FALSE(lookupExpectedAllowed("MEDICARE", "", "99213", {}, {}, on, "2027-01-01"));
  // The date rules the schedule out, so this price shows that contract rows are not bound to the
  // schedule year.
  std::vector<FeeRate> rows = {{"a", "*", "99213", std::nullopt, 8000, std::nullopt}};
  EXPECT_EQ(lookupExpectedAllowed("MEDICARE", "", "99213", {}, rows, on, "2025-12-31")->source,
            EvidenceTier::contract);
  // Either sign of Medicare is enough: the filing code with a neutral name, or a known name with
  // no code.
  EXPECT_TRUE(lookupExpectedAllowed("ACME HEALTH", "MA", "99213", {}, {}, on, ""));
  EXPECT_TRUE(lookupExpectedAllowed("Noridian JF", "", "99213", {}, {}, on, ""));
  EXPECT_FALSE(lookupExpectedAllowed("ACME HEALTH", "CI", "99213", {}, {}, on, ""));
  EXPECT_FALSE(lookupExpectedAllowed("MEDICARE", "", "99213", {}, {}, mpfsDefaults(), ""));
  EXPECT_FALSE(lookupExpectedAllowed("MEDICARE", "", "99213", {}, {}, std::nullopt, ""));
}

TEST(ParseFeeScheduleCsv, Rows) {
  auto rows = parseFeeScheduleCsv("CPT,Allowed\n99213,95.00\n99214,0\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (FeeRate{"fs-0-99213", "*", "99213", std::nullopt, 9500, std::nullopt}));
  // The row with amount abc is dropped but still takes number 0, so the kept row's id starts with
  // fs-1. The quoted "$1,200.50" becomes 120050 cents, and the code is trimmed and put in upper
  // case.
  auto full = parseFeeScheduleCsv(
      "Payer Name,Procedure Code,Mod,Contract Rate,Comment\n"
      "Acme,99215,,abc,\n"
      " Acme ,j1100, 25 ,\"$1,200.50\", renegotiated \n");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0], (FeeRate{"fs-1-J1100", "Acme", "J1100", std::string("25"), 120050,
                              std::string("renegotiated")}));
  EXPECT_TRUE(parseFeeScheduleCsv("Payer,Note\nA,b\n").empty());
  EXPECT_TRUE(parseFeeScheduleCsv("CPT,Allowed\n").empty());
}

}  // namespace
}  // namespace quorvial::engine
