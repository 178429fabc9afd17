#include "core/bank/statement.hpp"

#include <array>
#include <optional>

#include "core/readers/csv.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::bank {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAlnum(char c) {
  return isDigit(c) || isAsciiLetter(c);
}
bool isWordChar(char c) {
  return isAlnum(c) || c == '_';
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

// Up to `most` digits from `pos`, at least `least`; advances `pos`.
std::optional<std::string_view> digitRun(std::string_view s, std::size_t& pos, std::size_t least,
                                         std::size_t most) {
  std::size_t start = pos;
  while (pos < s.size() && pos - start < most && isDigit(s[pos])) ++pos;
  if (pos - start < least) return std::nullopt;
  return s.substr(start, pos - start);
}

std::string padded(std::string_view digits) {
  return digits.size() == 1 ? "0" + std::string(digits) : std::string(digits);
}

// Case-insensitive (ASCII) test for `label` at `pos`.
bool labelAt(std::string_view text, std::size_t pos, std::string_view label) {
  if (text.size() - pos < label.size()) return false;
  for (std::size_t i = 0; i < label.size(); ++i)
    if (upper(text[pos + i]) != label[i]) return false;
  return true;
}

// The trace that directly follows `pos`: 6 to 30 letters, digits or "-",
// greedy, so a longer run gives its first 30.
std::optional<std::string_view> traceRunAt(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && end - pos < 30 && (isAlnum(text[end]) || text[end] == '-')) ++end;
  if (end - pos < 6) return std::nullopt;
  return text.substr(pos, end - pos);
}

// Skips a run of ":", "#" and white space (the script engine's set).
std::size_t skipSeparators(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    if (text[pos] == ':' || text[pos] == '#') {
      ++pos;
      continue;
    }
    std::size_t next = pos;
    if (!text::isWhiteSpace(text::decodeAt(text, next))) break;
    pos = next;
  }
  return pos;
}

std::optional<std::string_view> labelledTraceAt(std::string_view text, std::size_t pos) {
  if (labelAt(text, pos, "TRN*1*"))
    if (auto run = traceRunAt(text, pos + 6)) return run;
  for (std::string_view label :
       {std::string_view("TRACE"), std::string_view("EFT"), std::string_view("REF")}) {
    if (!labelAt(text, pos, label)) continue;
    if (auto run = traceRunAt(text, skipSeparators(text, pos + label.size()))) return run;
  }
  return std::nullopt;
}

std::string joinFields(const std::vector<std::string_view>& fields, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < fields.size(); ++i) {
    if (i > from) out += ',';
    out.append(fields[i]);
  }
  return std::string(text::trim(out));
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// A BAI2 amount: implied two decimals when it is digits only (an explicit
// sign is allowed: a signed amount is still whole cents, never dollars);
// money text otherwise; unreadable counts as 0. More than 15 digits cannot
// be a deposit and is unreadable too.
Cents bai2Amount(std::string_view field) {
  std::string_view digits = field;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (allDigits(digits)) {
    if (digits.size() > 15) return 0;
    Cents value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return negative ? -value : value;
  }
  return money::tryParseCents(field).value_or(0);
}

// How many detail fields follow a BAI2 funds type: S carries three
// availability amounts, V a value date and time, D a count and that many
// day/amount pairs; every other type carries none.
std::size_t fundsTypeDetailFields(const std::vector<std::string_view>& fields) {
  std::string_view type = fields.size() > 3 ? fields[3] : std::string_view();
  if (type == "S" || type == "s") return 3;
  if (type == "V" || type == "v") return 2;
  if (type == "D" || type == "d") {
    std::string_view count = fields.size() > 4 ? fields[4] : std::string_view();
    if (!allDigits(count) || count.size() > 4) return 1;
    std::size_t n = 0;
    for (char c : count) n = n * 10 + static_cast<std::size_t>(c - '0');
    return 1 + 2 * n;
  }
  return 0;
}

bool isCreditTypeCode(std::string_view code) {
  if (code.empty()) return true;
  std::string_view digits = text::trim(code);
  if (!allDigits(digits)) return false;
  if (digits.size() > 6) return false;
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value >= 100 && value < 400;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The column of the first header holding any of `words`, or none.
std::optional<std::size_t> roleColumn(const std::vector<std::string>& headers,
                                      std::initializer_list<std::string_view> words,
                                      std::string_view unless = {}) {
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (!unless.empty() && headers[i].find(unless) != std::string::npos) continue;
    for (std::string_view word : words)
      if (headers[i].find(word) != std::string::npos) return i;
  }
  return std::nullopt;
}

std::string_view cellAt(const std::vector<std::string>& row, std::optional<std::size_t> column) {
  if (!column || *column >= row.size()) return {};
  return row[*column];
}

// A CSV amount: every dollar sign, comma and white-space character removed,
// then money text; none when unreadable.
std::optional<Cents> amountOf(std::string_view cell) {
  std::string amountText;
  while (!cell.empty()) {
    std::size_t next = 0;
    const char32_t cp = text::decodeAt(cell, next);
    if (cp != '$' && cp != ',' && !text::isWhiteSpace(cp)) amountText.append(cell.substr(0, next));
    cell.remove_prefix(next);
  }
  return money::tryParseCents(amountText);
}

// A column holds amounts when one of its data cells reads as a non-zero
// amount.
bool holdsAmounts(const readers::CsvRows& rows, std::size_t column) {
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string_view cell = cellAt(rows[r], column);
    if (text::isBlank(cell)) continue;
    if (auto amount = amountOf(cell); amount && *amount != 0) return true;
  }
  return false;
}

// "Credit/Debit Indicator", "Debit/Credit", "CR/DR": a column that says
// which way each row's amount went.
bool isIndicatorHeader(std::string_view header) {
  const bool both = header.find("credit") != std::string_view::npos &&
                    header.find("debit") != std::string_view::npos;
  return both || header.find("indicator") != std::string_view::npos || header == "cr/dr" ||
         header == "dr/cr";
}

// "D", "DR", "Debit", "DBIT" and the like, in any case.
bool isDebitIndicator(std::string_view cell) {
  const std::string_view v = text::trim(cell);
  return !v.empty() && (v[0] == 'D' || v[0] == 'd');
}

}  // namespace

std::string normalizeBankDate(std::string_view input) {
  std::string_view s = text::trim(input);
  {
    std::size_t pos = 0;
    auto year = digitRun(s, pos, 4, 4);
    if (year && pos < s.size() && s[pos] == '-') {
      ++pos;
      auto month = digitRun(s, pos, 1, 2);
      if (month && pos < s.size() && s[pos] == '-') {
        ++pos;
        if (auto day = digitRun(s, pos, 1, 2))
          return std::string(*year) + "-" + padded(*month) + "-" + padded(*day);
      }
    }
  }
  {
    std::size_t pos = 0;
    auto month = digitRun(s, pos, 1, 2);
    if (month && pos < s.size() && s[pos] == '/') {
      ++pos;
      auto day = digitRun(s, pos, 1, 2);
      if (day && pos < s.size() && s[pos] == '/') {
        ++pos;
        if (auto year = digitRun(s, pos, 2, 4)) {
          std::string y = year->size() == 2 ? "20" + std::string(*year) : std::string(*year);
          return y + "-" + padded(*month) + "-" + padded(*day);
        }
      }
    }
  }
  if (s.size() == 8 && allDigits(s))
    return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" +
           std::string(s.substr(6, 2));
  if (s.size() == 6 && allDigits(s))
    return "20" + std::string(s.substr(0, 2)) + "-" + std::string(s.substr(2, 2)) + "-" +
           std::string(s.substr(4, 2));
  return {};
}

std::string normalizeTrace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (isAlnum(c)) out.push_back(upper(c));
  return out;
}

std::string findTrace(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos)
    if (auto run = labelledTraceAt(text, pos)) return std::string(*run);
  // A whole word of 10 to 20 digits: the word ends where a character other
  // than a letter, digit or "_" stands (non-ASCII text included).
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!isWordChar(text[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && isWordChar(text[end])) ++end;
    std::string_view word = text.substr(pos, end - pos);
    if (word.size() >= 10 && word.size() <= 20 && allDigits(word)) return std::string(word);
    pos = end;
  }
  return {};
}

std::vector<BankDeposit> parseBai2(std::string_view text, std::string_view fileName) {
  std::vector<BankDeposit> out;
  std::optional<BankDeposit> open;
  std::string asOf;

  auto close = [&] {
    if (!open) return;
    if (open->trace.empty()) open->trace = findTrace(open->description);
    out.push_back(std::move(*open));
    open.reset();
  };

  // Lines end at LF, CR LF or a lone CR (some banks' exports use CR only).
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    line = text::trim(line);
    if (line.empty()) continue;
    if (line.back() == '/') line.remove_suffix(1);
    const std::vector<std::string_view> f = splitFields(line);
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    const std::string_view code = f[0];

    if (code == "02") {
      if (!field(4).empty()) asOf = normalizeBankDate(field(4));
    } else if (code == "16") {
      close();
      const std::string_view typeCode = field(1);
      const Cents amount = bai2Amount(field(2));
      if (!isCreditTypeCode(typeCode) || amount <= 0) continue;
      const std::size_t shift = fundsTypeDetailFields(f);
      const std::string_view bankRef = field(4 + shift);
      const std::string_view customerRef = field(5 + shift);
      const std::string detail = joinFields(f, 6 + shift);
      BankDeposit d;
      d.id = "bai2:" + std::to_string(out.size());
      d.source = "BAI2";
      d.fileName = std::string(fileName);
      d.date = asOf;
      d.amount = amount;
      const std::string_view reference = !customerRef.empty() ? customerRef : bankRef;
      d.trace = !reference.empty() ? std::string(reference) : findTrace(detail);
      d.description = !detail.empty() ? detail
                                      : std::string(text::trim("BAI2 " + std::string(typeCode) +
                                                               " " + std::string(reference)));
      open = std::move(d);
    } else if (code == "88") {
      if (!open) continue;
      // The description is trimmed and the appended text too, so joining
      // them with one blank is their trimmed join; appending in place keeps
      // a long run of continuations linear.
      const std::string appended = joinFields(f, 1);
      if (appended.empty()) continue;
      if (!open->description.empty()) open->description += ' ';
      open->description += appended;
      if (open->trace.empty()) open->trace = findTrace(appended);
    } else if (code == "49" || code == "98" || code == "99") {
      close();
    }
  }
  close();
  return out;
}

std::vector<BankDeposit> parseBankCsv(std::string_view text, std::string_view fileName) {
  std::vector<std::string> ignored;
  return parseBankCsv(text, fileName, ignored);
}

std::vector<BankDeposit> parseBankCsv(std::string_view text, std::string_view fileName,
                                      std::vector<std::string>& notes) {
  std::vector<BankDeposit> out;
  const readers::CsvRows rows = readers::parseCsv(text, notes);
  if (rows.size() < 2) return out;
  std::vector<std::string> headers;
  headers.reserve(rows[0].size());
  for (const std::string& h : rows[0]) headers.push_back(text::toLower(text::trim(h)));

  const auto dateColumn = roleColumn(headers, {"date", "posted", "value date", "settlement"});
  // A credit column wins over any other amount column, so an export with
  // separate debit and credit columns yields its credits; a debit column is
  // never read as deposits. Only a column that holds amounts is a credit
  // column: "Credit/Debit Indicator" holds the words.
  std::optional<std::size_t> amountColumn;
  for (std::size_t i = 0; i < headers.size() && !amountColumn; ++i)
    if (headers[i].find("credit") != std::string::npos && holdsAmounts(rows, i)) amountColumn = i;
  if (!amountColumn) amountColumn = roleColumn(headers, {"amount", "deposit", "net"}, "debit");
  const auto descriptionColumn =
      roleColumn(headers, {"description", "memo", "details", "narrative", "name", "payee"});
  const auto traceColumn =
      roleColumn(headers, {"trace", "trn02", "reference", "ref", "check", "eft", "transaction id"});
  if (!amountColumn) return out;
  std::optional<std::size_t> indicatorColumn;
  for (std::size_t i = 0; i < headers.size() && !indicatorColumn; ++i)
    if (i != *amountColumn && isIndicatorHeader(headers[i]) && !holdsAmounts(rows, i))
      indicatorColumn = i;

  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const std::string_view written = cellAt(row, amountColumn);
    if (money::hasDecimalComma(written)) {
      notes.push_back("Row " + std::to_string(r + 1) + ": amount \"" +
                      std::string(text::trim(written)) +
                      "\" is written with a decimal comma and was not read; row skipped.");
      continue;
    }
    const auto amount = amountOf(written);
    if (!amount || *amount <= 0) continue;
    if (indicatorColumn && isDebitIndicator(cellAt(row, indicatorColumn))) continue;
    BankDeposit d;
    d.id = "bcsv:" + std::to_string(r - 1);
    d.source = "CSV";
    d.fileName = std::string(fileName);
    d.date = dateColumn ? normalizeBankDate(cellAt(row, dateColumn)) : std::string();
    d.amount = *amount;
    d.description = std::string(text::trim(cellAt(row, descriptionColumn)));
    d.trace = std::string(text::trim(cellAt(row, traceColumn)));
    if (d.trace.empty()) d.trace = findTrace(d.description);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<BankDeposit> parseBankStatement(std::string_view text, std::string_view fileName) {
  std::vector<std::string> ignored;
  return parseBankStatement(text, fileName, ignored);
}

std::vector<BankDeposit> parseBankStatement(std::string_view text, std::string_view fileName,
                                            std::vector<std::string>& notes) {
  const std::string name = text::toLower(fileName);
  if (text::trimStart(text).substr(0, 3) == "01," || endsWith(name, ".bai") ||
      endsWith(name, ".bai2"))
    return parseBai2(text, fileName);
  return parseBankCsv(text, fileName, notes);
}

}  // namespace quorvial::bank
