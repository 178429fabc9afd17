/*
 * Compares the deposit CSV and the IIF text built from payments with expected bytes written out in
 * full, so that a changed column, separator or line ending fails. One example payment is the base:
 * the variant table copies it, changes some fields and sends the result through both builders by
 * way of two small wrappers. The last test builds two files itself and searches the IIF text for
 * their order and the account names.
 */
#include "core/bank/exports.hpp"

#include <gtest/gtest.h>

namespace quorvial::bank {
namespace {

using readers::Payment;
using readers::RemitFile;

// BPR02 950.00 C ACH, paid 2024-03-08, trace 12345, PAYER A, two claims of
// 1000.00 in all and a PLB withholding of 50.00.
Payment examplePayment() {
  Payment p;
  p.id = "r1:t0";
  p.controlNumber = "0001";
  p.amount = 95000;
  p.creditDebit = "C";
  p.method = "ACH";
  p.paymentDate = "2024-03-08";
  p.traceNumber = "12345";
  p.payer.name = "PAYER A";
  p.claims.resize(2);
  // The totals are set by hand and not summed from the two default claims, whose number is what
  // shows in the output as "(2 claims)". They agree with the net amount: 100000 - 5000 = 95000
  // cents.
  p.totals.sumClaimPaid = 100000;
  p.totals.sumPlb = 5000;
  return p;
}

std::string csvOf(const std::vector<Payment>& payments) {
  RemitFile f;
  f.payments = payments;
  // The builder takes pointers to files, so `f` has to live until the call returns; the result is
  // a string of its own.
  return buildDepositCsv({&f});
}

// With the default accounts the names are "Operating Bank", "Insurance Payments" and "Provider
// Adjustments (PLB)", which the expected texts below rely on.
std::string iifOf(const std::vector<Payment>& payments, const IifAccounts& accounts = {}) {
  RemitFile f;
  f.payments = payments;
  return buildIif({&f}, accounts);
}

// The UTF-8 byte order mark that opens the CSV; the IIF has none. Run into the header literal, the
// "Da" of "Date" would be read as more digits of the last hex escape.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kCsvHeader =
    "Date,Description,Payer,Trace (TRN02),Method,Claim Payments (CLP04),PLB Offsets,Net Deposit "
    "(BPR02)\r\n";
const std::string kIifHeader =
    "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!ENDTRNS\r\n";

// Without payments both exports still give their headers.
TEST(DepositExports, NoFiles) {
  EXPECT_EQ(buildDepositCsv(std::vector<const RemitFile*>{}), kBom + kCsvHeader);
  EXPECT_EQ(buildIif(std::vector<const RemitFile*>{}), kIifHeader);
}

TEST(DepositExports, ExamplePaymentBytes) {
  // The PLB total changes sign here: 5000 cents withheld become -50.00, so that claims plus
  // offsets give the net deposit, 1000.00 - 50.00 = 950.00.
  EXPECT_EQ(csvOf({examplePayment()}),
            kBom + kCsvHeader +
                "\"2024-03-08\",\"ERA ACH PAYER A (2 claims)\",\"PAYER A\",\"12345\",\"ACH\","
                "\"1000.00\",\"-50.00\",\"950.00\"\r\n");
  // The TRNS line and its SPL lines add up to zero: 950.00 - 1000.00 + 50.00. The claim split
  // therefore has the opposite sign to the CSV column, and so has the PLB split.
  EXPECT_EQ(iifOf({examplePayment()}),
            kIifHeader +
                "TRNS\tDEPOSIT\t03/08/2024\tOperating Bank\tPAYER A\t950.00\t12345\tERA ACH (2 "
                "claims)\r\n"
                "SPL\tDEPOSIT\t03/08/2024\tInsurance Payments\tPAYER A\t-1000.00\t12345\tSum of "
                "CLP04 claim payments\r\n"
                "SPL\tDEPOSIT\t03/08/2024\tProvider Adjustments (PLB)\tPAYER A\t50.00\t12345\tPLB "
                "provider-level adjustments\r\n"
                "ENDTRNS\r\n");
}

TEST(DepositExports, Variants) {
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*change)(Payment&);
    // Without its line end, which the loop adds; `iif` carries its own, through ENDTRNS.
    const char* csvRow;
    const char* iif;
  };
  const Case cases[] = {
      {"no PLB: no third line, 0.00 offsets",
       [](Payment& p) {
         p.totals.sumPlb = 0;
         p.amount = 100000;
       },
       R"c("2024-03-08","ERA ACH PAYER A (2 claims)","PAYER A","12345","ACH","1000.00","0.00","1000.00")c",
       "TRNS\tDEPOSIT\t03/08/2024\tOperating Bank\tPAYER A\t1000.00\t12345\tERA ACH (2 claims)\r\n"
       "SPL\tDEPOSIT\t03/08/2024\tInsurance Payments\tPAYER A\t-1000.00\t12345\tSum of CLP04 "
       "claim payments\r\nENDTRNS\r\n"},
      {"debit, one claim, no method, no payer, no trace, production date",
       [](Payment& p) {
         // The amount stays positive and the "D" makes it negative in both exports: 10000 gives
         // -100.00.
         p.creditDebit = "D";
         p.amount = 10000;
         p.method = "";
         p.payer.name = "";
         // With no trace the IIF document number falls back to the control number 0001, while the
         // CSV trace column stays empty.
         p.traceNumber = "";
         p.paymentDate = "";
         p.productionDate = "2024-03-01";
         p.claims.resize(1);
         p.totals = {-10000, 0, -10000, 0, true};
       },
       R"c("2024-03-01","ERA EFT Payer (1 claims)","Unknown payer","","","-100.00","0.00","-100.00")c",
       "TRNS\tDEPOSIT\t03/01/2024\tOperating Bank\tInsurance Payer\t-100.00\t0001\tERA EFT (1 "
       "claims)\r\n"
       "SPL\tDEPOSIT\t03/01/2024\tInsurance Payments\tInsurance Payer\t100.00\t0001\tSum of "
       "CLP04 claim payments\r\nENDTRNS\r\n"},
      {"no date at all, a negative PLB",
       [](Payment& p) {
         p.paymentDate = "";
         // A negative PLB total adds money, so the CSV shows 0.05 and the IIF split -0.05. The
         // amount is left at 950.00: both exports write the figures as given and do not rebalance
         // them.
         p.totals.sumPlb = -5;
       },
       R"c("","ERA ACH PAYER A (2 claims)","PAYER A","12345","ACH","1000.00","0.05","950.00")c",
       "TRNS\tDEPOSIT\t\tOperating Bank\tPAYER A\t950.00\t12345\tERA ACH (2 claims)\r\n"
       "SPL\tDEPOSIT\t\tInsurance Payments\tPAYER A\t-1000.00\t12345\tSum of CLP04 claim "
       "payments\r\n"
       "SPL\tDEPOSIT\t\tProvider Adjustments (PLB)\tPAYER A\t-0.05\t12345\tPLB provider-level "
       "adjustments\r\nENDTRNS\r\n"},
      {"quotes doubled in the CSV; tabs and line breaks cleaned in the IIF",
       [](Payment& p) {
         p.payer.name = "BIG \"B\"\tPLAN\r\n";
         p.traceNumber = " 12\n345";
         // Left as it is, this line break would start a second TRNS record in the IIF. A run of
         // tabs and line breaks becomes one space there, and the ends are trimmed; the CSV keeps
         // them inside its quotes.
         p.method = "ACH\r\nTRNS\tDEPOSIT";
         p.totals.sumPlb = 0;
         p.amount = 100000;
       },
       "\"2024-03-08\",\"ERA ACH\r\nTRNS\tDEPOSIT BIG \"\"B\"\"\tPLAN\r\n (2 claims)\",\"BIG "
       "\"\"B\"\"\tPLAN\r\n\",\" 12\n345\",\"ACH\r\nTRNS\tDEPOSIT\",\"1000.00\",\"0.00\","
       "\"1000.00\"",
       "TRNS\tDEPOSIT\t03/08/2024\tOperating Bank\tBIG \"B\" PLAN\t1000.00\t12 345\tERA ACH TRNS "
       "DEPOSIT (2 claims)\r\n"
       "SPL\tDEPOSIT\t03/08/2024\tInsurance Payments\tBIG \"B\" PLAN\t-1000.00\t12 345\tSum of "
       "CLP04 claim payments\r\nENDTRNS\r\n"},
      {"texts from the 835 that a spreadsheet would take for formulas get an apostrophe",
       [](Payment& p) {
         // The apostrophe goes before a CSV field that itself starts with such a sign. The
         // description starts with "ERA" and stays unchanged, as do the IIF fields.
         p.payer.name = "=HYPERLINK(\"x\")";
         p.traceNumber = "+12345";
         p.method = "@ACH";
         p.totals.sumPlb = 0;
         p.amount = 100000;
       },
       R"c("2024-03-08","ERA @ACH =HYPERLINK(""x"") (2 claims)","'=HYPERLINK(""x"")","'+12345","'@ACH","1000.00","0.00","1000.00")c",
       "TRNS\tDEPOSIT\t03/08/2024\tOperating Bank\t=HYPERLINK(\"x\")\t1000.00\t+12345\tERA @ACH (2 "
       "claims)\r\n"
       "SPL\tDEPOSIT\t03/08/2024\tInsurance Payments\t=HYPERLINK(\"x\")\t-1000.00\t+12345\tSum of "
       "CLP04 claim payments\r\nENDTRNS\r\n"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that no change reaches the next one.
    Payment p = examplePayment();
    c.change(p);
    EXPECT_EQ(csvOf({p}), kBom + kCsvHeader + c.csvRow + "\r\n") << c.name;
    EXPECT_EQ(iifOf({p}), kIifHeader + c.iif) << c.name;
  }
}

TEST(DepositExports, AccountsAndOrder) {
  Payment a = examplePayment();
  Payment b = examplePayment();
  b.traceNumber = "999";
  RemitFile f1, f2;
  f1.payments = {a};
  f2.payments = {b};
  // The second file is passed first, so trace 999 must come before 12345: the output follows the
  // list.
  const std::string iif =
      buildIif(std::vector<const RemitFile*>{&f2, &f1}, {"Checking", "Income", "Suspense"});
  EXPECT_LT(iif.find("\t999\t"), iif.find("\t12345\t"));
  EXPECT_NE(iif.find("TRNS\tDEPOSIT\t03/08/2024\tChecking\t"), std::string::npos);
  EXPECT_NE(iif.find("SPL\tDEPOSIT\t03/08/2024\tSuspense\t"), std::string::npos);
}

}  // namespace
}  // namespace quorvial::bank
