/*
 * Feeds short BAI2 and CSV bank statements to the readers and compares the deposits that come back
 * field by field, with amounts in cents. The helpers for dates and traces are checked first, then
 * parseBai2 and parseBankCsv on their own, and parseBankStatement, which picks between the two
 * readers and can fill a list of notes. The table-driven tests stream the input or the case name
 * into the failure message, so that a failing row can be told from its neighbours. Expected
 * deposits are built with deposit(), and no state passes from one test to the next.
 */
#include "core/bank/statement.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/bank/json.hpp"

namespace quorvial::bank {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// BankDeposit and not in the unnamed one below. Without it a failed comparison would show the
// deposit in a far less readable form.
inline void PrintTo(const BankDeposit& d, std::ostream* os) {
  *os << nlohmann::json(d).dump();
}

namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

// A two-digit year gains 20 in front, a three-digit year is kept as typed, and a one-digit year
// gives an empty result. Month and day are padded to two digits but not checked against the
// calendar, so 2024-13-45 comes back unchanged.
TEST(BankText, NormalizeBankDate) {
  const TextCase cases[] = {
      {"2024-1-5T09:00", "2024-01-05"},
      {" 2024-01-05 ", "2024-01-05"},
      {"1/5/24", "2024-01-05"},
      {"01/05/2024", "2024-01-05"},
      {"1/5/024", "024-01-05"},
      {"12/31/2024 08:00", "2024-12-31"},
      {"20240105", "2024-01-05"},
      {"240105", "2024-01-05"},
      {"2024-13-45", "2024-13-45"},
      {"Jan 5 2024", ""},
      {"5.1.2024", ""},
      {"2024010", ""},
      {"1/5/2", ""},
      {"20245-01-01", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeBankDate(c.input), c.expected) << c.input;
}

// Only ASCII letters and digits survive, in upper case; a text that has none gives an empty trace.
TEST(BankText, NormalizeTrace) {
  EXPECT_EQ(normalizeTrace("1-234 56a"), "123456A");
  EXPECT_EQ(normalizeTrace("trn*1*ab-c"), "TRN1ABC");
  EXPECT_EQ(normalizeTrace("é#"), "");
}

TEST(BankText, FindTrace) {
  const std::string digits21(21, '7');
  // The run after a label may be letters, which is why EFT PAYMENT 123 yields PAYMENT; a run as
  // short as 123 is passed over and the search goes on. In the last case the bytes C2 A0 are a
  // UTF-8 no-break space, and the literal is split there because a hex escape would otherwise
  // swallow the digits 123456 that follow.
  const TextCase cases[] = {
      {"ACH CREDIT TRACE# 1234567890 PAYER", "1234567890"},
      {"EFT PAYMENT 123", "PAYMENT"},
      {"REFERENCE 99", "ERENCE"},
      {"CO HCEFT0012345678 X", "0012345678"},
      {"PAYMENT 1234567890", "1234567890"},
      {"TRN*1*ABC123456*1512345678", "ABC123456"},
      {"trace:#  ab-12345 x", "ab-12345"},
      // The label nearest the start wins, whichever label it is.
      {"REF 123 TRACE 7654321", "7654321"},
      {"X EFT 1234567 TRN*1*ABCDEFG", "1234567"},
      // The run is cut at 30 characters.
      {"REF 123456789012345678901234567890123", "123456789012345678901234567890"},
      {"NO NUMBER", ""},
      {"_1234567890", ""},
      {"ID1234567890", ""},
      {"(1234567890)", "1234567890"},
      {"REF\xC2\xA0"
       "123456",
       "123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(findTrace(c.input), c.expected) << c.input;
  // A run of 21 digits yields nothing, not even a part of it. The next check shows that the search
  // continues past such a run to the 11 digits standing alone.
  EXPECT_EQ(findTrace(digits21), "");
  EXPECT_EQ(findTrace(digits21 + " 12345678901"), "12345678901");
}

BankDeposit deposit(std::string id, std::string source, std::string date, Cents amount,
                    std::string trace, std::string description, std::string file = "s.bai") {
  // The braces follow the member order of BankDeposit, where the file comes third. The helper
  // takes it last so that it can have a default.
  return {std::move(id), std::move(source), std::move(file),       std::move(date),
          amount,        std::move(trace),  std::move(description)};
}

// An 88 record belongs to the record before it, so the one after the 475 debit is dropped with
// that debit, and the one after the 49 trailer joins no deposit.
TEST(Bai2Reader, RecordsContinuationsAndTrailers) {
  const std::string text =
      "01,BANK,PRACTICE,240105,0800,1,80,,2/\n"
      "16,165,100,0,,,/\n"  // before any 02: no date
      "02,PRACTICE,BANK,1,240105,0800,USD,2/\r\n"
      "03,123456789,USD,010,500000,,,/\n"
      "16,165,150000,0,REF1,CUST99,HCCLAIMPMT/\n"
      "16,165,1500.00,0,REF2,,ACH, CREDIT/\n"  // comma inside the text survives
      "16,475,5000,0,,,CHECK PAID/\n"          // debit: closes, then ignored
      "88,TRN*1*IGNOREDTRACE/\n"
      "16,165,0,0,,,ZERO/\n"
      "02,PRACTICE,BANK,1,240108,,USD,2/\n"
      "16,165,100,0,,,/\n"
      "88,TRN*1*ABC123456/\n"
      "49,1000,3/\n"
      "88,AFTER TRAILER/\n"
      "16,,2500,0,BREF9,,/\n"
      "16,399,777,0,,,TEXT/\n"
      "98,1,1,5/\n"
      "99,1,1,10/\n";
  // Ids number the deposits kept, not the records read: the debit and the zero amount use up no
  // number. The customer reference is preferred as trace (CUST99 over REF1), then the bank
  // reference (REF2), then one found in the text (ABC123456). A deposit without text is described
  // by its type code.
  const std::vector<BankDeposit> expected = {
      deposit("bai2:0", "BAI2", "", 100, "", "BAI2 165"),
      deposit("bai2:1", "BAI2", "2024-01-05", 150000, "CUST99", "HCCLAIMPMT"),
      deposit("bai2:2", "BAI2", "2024-01-05", 150000, "REF2", "ACH, CREDIT"),
      deposit("bai2:3", "BAI2", "2024-01-08", 100, "ABC123456", "BAI2 165 TRN*1*ABC123456"),
      deposit("bai2:4", "BAI2", "2024-01-08", 2500, "BREF9", "BAI2  BREF9"),
      deposit("bai2:5", "BAI2", "2024-01-08", 777, "", "TEXT"),
  };
  EXPECT_EQ(parseBai2(text, "s.bai"), expected);
}

TEST(Bai2Reader, FundsTypeDetailFieldsAreSkipped) {
  struct Case {
    const char* record;
    const char* trace;
    const char* description;
  };
  // The funds type decides how many fields stand before the bank reference: three more after S,
  // two after V, and after D a count followed by that many pairs. D,2,0,100000,1,50000 therefore
  // skips the 2 and four fields before BNK.
  const Case cases[] = {
      {"16,165,150000,,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,0,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,1,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,2,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,Z,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,S,150000,0,0,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,S,150000,0,0,BNK,,TRN*1*987654321", "BNK", "TRN*1*987654321"},
      {"16,165,150000,V,240105,0800,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,D,2,0,100000,1,50000,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,D,0,BNK,CUST,TEXT", "CUST", "TEXT"},
      {"16,165,150000,S,150000,0,0,,,", "", "BAI2 165"},
  };
  for (const auto& c : cases) {
    auto deposits = parseBai2(c.record, "s.bai");
    // ASSERT leaves the test at once, because reading deposits[0] from an empty vector would be
    // undefined behaviour.
    ASSERT_EQ(deposits.size(), 1u) << c.record;
    EXPECT_EQ(deposits[0].amount, 150000) << c.record;
    EXPECT_EQ(deposits[0].trace, c.trace) << c.record;
    EXPECT_EQ(deposits[0].description, c.description) << c.record;
  }
}

TEST(Bai2Reader, Amounts) {
  struct Case {
    const char* amount;
    Cents cents;  // 0: no deposit
  };
  // Plain digits are already cents, while an amount with a decimal point is in dollars, so 150000
  // and 1500.00 give the same deposit. Length is limited by digits and not by value: fifteen nines
  // are read, but sixteen digits worth 1 are not.
  const Case cases[] = {
      {"150000", 150000},
      {"1500.00", 150000},
      {"$1500.00", 150000},
      {"+150000", 150000},
      {"-150000", 0},
      {"0", 0},
      {"", 0},
      {"12X", 0},
      {"0000000000000001", 0},  // 16 digits: not a deposit anyone sends
      {"999999999999999", 999999999999999},
  };
  for (const auto& c : cases) {
    auto deposits = parseBai2(std::string("16,165,") + c.amount + ",0,,,X", "s.bai");
    if (c.cents == 0) {
      EXPECT_TRUE(deposits.empty()) << c.amount;
    } else {
      ASSERT_EQ(deposits.size(), 1u) << c.amount;
      EXPECT_EQ(deposits[0].amount, c.cents) << c.amount;
    }
  }
}

TEST(Bai2Reader, TypeCodes) {
  // Codes 100 to 399 count as credits, and so does an empty code. A code with a letter in it, such
  // as 1A5, does not.
  const std::pair<const char*, bool> cases[] = {
      {"100", true},  {"165", true},  {"399", true},  {"", true},     {"099", false},
      {"400", false}, {"475", false}, {"920", false}, {"1A5", false},
  };
  for (const auto& [code, credit] : cases)
    EXPECT_EQ(parseBai2(std::string("16,") + code + ",100,0,,,X", "s").size(), credit ? 1u : 0u)
        << code;
}

TEST(BankCsvReader, HeaderVariants) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<BankDeposit> expected;
  };
  // The number in a CSV id is the position of the data row, counted from 0, and rows without a
  // deposit use one up. A row of empty cells does not: in the skipped-rows case A to E take 0 to 4
  // around the blank row, so F is bcsv:5.
  const Case cases[] = {
      {"posted and credit amount",
       "Posted Date,Description,Credit Amount,Reference\n01/05/2024,INS PAYMENT,\"1,234.50\","
       "TRN0001\n",
       {deposit("bcsv:0", "CSV", "2024-01-05", 123450, "TRN0001", "INS PAYMENT", "b.csv")}},
      {"deposit date serves date and amount", "Deposit Date,Amount\n01/05/2024,100.00\n", {}},
      {"debit and credit columns: the credit wins",
       "Date,Description,Debit Amount,Credit Amount\n2024-01-05,FEE,25.00,\n2024-01-06,"
       "HCCLAIMPMT TRACE 1234567890,,$950.00\n",
       {deposit("bcsv:1", "CSV", "2024-01-06", 95000, "1234567890", "HCCLAIMPMT TRACE 1234567890",
                "b.csv")}},
      {"debit column only", "Date,Debit\n2024-01-05,25.00\n", {}},
      {"debit amount only", "Date,Debit Amount\n2024-01-05,25.00\n", {}},
      {"signed debit/credit column",
       "Date,Debit/Credit,Memo\n2024-01-05,-25.00,FEE\n2024-01-05,40.00,EFT 7788990011\n",
       {deposit("bcsv:1", "CSV", "2024-01-05", 4000, "7788990011", "EFT 7788990011", "b.csv")}},
      {"no amount column", "Date,Description\n2024-01-05,X\n", {}},
      {"header only", "Date,Amount\n", {}},
      {"semicolons, settlement, narrative, check",
       "Settlement;Narrative;Net;Check No\n20240105; ACH PMT ;$ 1234.00 ;  \n",
       {deposit("bcsv:0", "CSV", "2024-01-05", 123400, "", "ACH PMT", "b.csv")}},
      {"tabs, value date, payee, eft",
       "Value Date\tPayee\tDeposit\tEFT\n240105\tBCBS\t12.5\tE-77\n",
       {deposit("bcsv:0", "CSV", "2024-01-05", 1250, "E-77", "BCBS", "b.csv")}},
      {"skipped rows keep their numbers",
       "Date,Amount,Description\n2024-01-01,10.00,A\n2024-01-02,-50.00,B\n2024-01-03,(50.00),C\n"
       "2024-01-04,,D\n,,\n2024-01-05,0,E\n2024-01-06,7.5,F\n",
       {deposit("bcsv:0", "CSV", "2024-01-01", 1000, "", "A", "b.csv"),
        deposit("bcsv:5", "CSV", "2024-01-06", 750, "", "F", "b.csv")}},
      {"missing cells and no date column",
       "Amount,Ref\n5.00\n",
       {deposit("bcsv:0", "CSV", "", 500, "", "", "b.csv")}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseBankCsv(c.text, "b.csv"), c.expected) << c.name;
}

// Damaged and foreign forms: what is read, and the rows named in the notes.
TEST(BankStatement, DamagedAndForeignForms) {
  struct Case {
    const char* name;
    std::string text;
    std::string fileName;
    std::vector<BankDeposit> expected;
    std::vector<std::string> notes;
  };
  // Notes count rows from 1 with the header included, while ids count data rows from 0. The
  // refused 270,00 would have been bcsv:0 and is reported as row 2.
  const Case cases[] = {
      {"decimal commas are refused with their rows named; thousands still read",
       "Date,Amount,Description\n2024-01-05,\"270,00\",A\n2024-01-06,\"1,250\",B\n"
       "2024-01-07,\"1.234,56\",C\n2024-01-08,\"1,250.00\",D\n",
       "b.csv",
       {deposit("bcsv:1", "CSV", "2024-01-06", 125000, "", "B", "b.csv"),
        deposit("bcsv:3", "CSV", "2024-01-08", 125000, "", "D", "b.csv")},
       {"Row 2: amount \"270,00\" is written with a decimal comma and was not read; row skipped.",
        "Row 4: amount \"1.234,56\" is written with a decimal comma and was not read; row "
        "skipped."}},
      {"an unclosed quote names the row where it opened",
       "Date,Amount,Description\n2024-01-05,10.00,A\n2024-01-06,20.00,\"B\n2024-01-07,30.00,C\n",
       "b.csv",
       {deposit("bcsv:0", "CSV", "2024-01-05", 1000, "", "A", "b.csv"),
        deposit("bcsv:1", "CSV", "2024-01-06", 2000, "", "B\n2024-01-07,30.00,C", "b.csv")},
       {"Row 3: a quotation mark opened in this row is never closed, so the rest of the file was "
        "read into one cell."}},
      {"amount with a credit/debit indicator column",
       "Date,Amount,Credit/Debit Indicator\n2024-01-05,100.00,Credit\n2024-01-06,25.00,Debit\n"
       "2024-01-07,7.00,\n",
       "b.csv",
       {deposit("bcsv:0", "CSV", "2024-01-05", 10000, "", "", "b.csv"),
        deposit("bcsv:2", "CSV", "2024-01-07", 700, "", "", "b.csv")},
       {}},
      {"a debit/credit column of letters before the amount",
       "Date,Debit/Credit,Amount\n2024-01-05,C,100.00\n2024-01-06,DR,25.00\n",
       "b.csv",
       {deposit("bcsv:0", "CSV", "2024-01-05", 10000, "", "", "b.csv")},
       {}},
      {"BAI2 with CR-only line ends",
       "01,BANK\r02,X,Y,1,240105\r16,165,1000,0,,,ACH\r88,MORE/\r49,1\r16,165,5,0,,,Z",
       "s.bai",
       {deposit("bai2:0", "BAI2", "2024-01-05", 1000, "", "ACH MORE"),
        deposit("bai2:1", "BAI2", "2024-01-05", 5, "", "Z")},
       {}},
  };
  for (const auto& c : cases) {
    // A fresh list for each case, so that notes from one cannot satisfy or spoil the next.
    std::vector<std::string> notes;
    EXPECT_EQ(parseBankStatement(c.text, c.fileName, notes), c.expected) << c.name;
    EXPECT_EQ(notes, c.notes) << c.name;
  }
}

// All 20000 continuations must end up in one description, joined by single spaces. The trace sits
// in part 7, so it has to be found well before the end of the joined text.
TEST(Bai2Reader, LongRunOfContinuations) {
  std::string text = "16,165,100,0,,,START\n";
  std::string expected = "START";
  for (int i = 0; i < 20000; ++i) {
    text += "88,PART " + std::to_string(i) + (i == 7 ? " TRACE 12345678" : "") + "\n";
    expected += " PART " + std::to_string(i) + (i == 7 ? " TRACE 12345678" : "");
  }
  const auto deposits = parseBai2(text, "s.bai");
  ASSERT_EQ(deposits.size(), 1u);
  EXPECT_EQ(deposits[0].description, expected);
  EXPECT_EQ(deposits[0].trace, "12345678");
}

TEST(BankStatement, FormatChoice) {
  // A .bai or .BAI2 name settles the format even when the content is CSV, which then yields no
  // deposits. With other names the content decides, and a byte order mark and blank space before
  // the 01 record do not hide it.
  const std::string csv = "Date,Amount\n2024-01-05,10.00\n";
  const std::string bai = "01,Acct\n16,165,1000,0,,,X\n";
  EXPECT_EQ(parseBankStatement(csv, "stmt.BAI2").size(), 0u);  // read as BAI2
  EXPECT_EQ(parseBankStatement(bai, "stmt.BAI2")[0].source, "BAI2");
  EXPECT_EQ(parseBankStatement(bai, "export.csv")[0].source, "BAI2");
  EXPECT_EQ(parseBankStatement("\xEF\xBB\xBF \n" + bai, "x.txt")[0].source, "BAI2");
  EXPECT_EQ(parseBankStatement(csv, "x.txt")[0].source, "CSV");
  EXPECT_TRUE(parseBankStatement(csv, "x.bai").empty());
  EXPECT_TRUE(parseBankStatement("", "x.csv").empty());
}

TEST(BankDepositJson, RoundTripsAndToleratesDamage) {
  const BankDeposit d = deposit("bai2:0", "BAI2", "2024-01-05", 150000, "CUST99", "X");
  EXPECT_EQ(nlohmann::json(d).get<BankDeposit>(), d);
  // A field of the wrong type reads as its default instead of throwing: the numeric id becomes
  // empty and the quoted amount becomes 0, while the intact date is kept.
  auto damaged = nlohmann::json::parse(R"({"id":1,"amount":"9999","date":"2024-01-05"})");
  const BankDeposit read = damaged.get<BankDeposit>();
  EXPECT_EQ(read.amount, 0);
  EXPECT_EQ(read.id, "");
  EXPECT_EQ(read.date, "2024-01-05");
}

}  // namespace
}  // namespace quorvial::bank
