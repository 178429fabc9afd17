#pragma once
// Bank statements (BAI2 or an online-banking CSV export) read into the
// credits they hold, and the small text helpers the deposit matcher shares:
// the bank date form, the trace key and the trace finder. Everything here is
// a pure function of its text; nothing raises. A CSV row the reader had to
// leave out for a reason the user can mend (an amount with a decimal comma,
// a quotation mark never closed) is named in `notes` ("Row 4: ..."; rows
// counted from 1 with the header, blank rows not counted).
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"

namespace quorvial::bank {

using money::Cents;

// One credit read from a statement.
struct BankDeposit {
  std::string id;      // "bai2:<n>" or "bcsv:<row>", unique within one file only
  std::string source;  // "BAI2" or "CSV"
  std::string fileName;
  std::string date;         // ISO (not checked as a calendar date) or empty
  Cents amount = 0;         // always > 0
  std::string trace;        // as the statement writes it, or empty
  std::string description;  // never empty for BAI2

  bool operator==(const BankDeposit&) const = default;
};

// "2024-1-5T09:00", "1/5/24", "20240105" and "240105" all give "2024-01-05";
// anything else gives the empty text. No calendar check is made.
std::string normalizeBankDate(std::string_view text);
// ASCII letters and digits only, upper-cased ("1-234 56a" gives "123456A").
std::string normalizeTrace(std::string_view text);
// The first trace-like token of free text ("TRN*1*…", "TRACE# …", "EFT …",
// "REF …", else a whole word of 10 to 20 digits), as written, or empty.
std::string findTrace(std::string_view text);

std::vector<BankDeposit> parseBai2(std::string_view text, std::string_view fileName);
std::vector<BankDeposit> parseBankCsv(std::string_view text, std::string_view fileName);
std::vector<BankDeposit> parseBankCsv(std::string_view text, std::string_view fileName,
                                      std::vector<std::string>& notes);
// BAI2 when the text begins with "01," or the name ends in ".bai"/".bai2";
// CSV otherwise.
std::vector<BankDeposit> parseBankStatement(std::string_view text, std::string_view fileName);
std::vector<BankDeposit> parseBankStatement(std::string_view text, std::string_view fileName,
                                            std::vector<std::string>& notes);

}  // namespace quorvial::bank
