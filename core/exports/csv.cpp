/*
 * Writes remittance and work-queue data as CSV text. buildLinesCsv produces a fixed set of
 * columns, one row per adjustment, while buildLayoutCsv follows a stored layout whose column names
 * are first turned into keys and then into cells. Both start with a byte order mark and a header
 * row and send cells through CsvWriter, which places commas and row ends and leaves quoting to
 * appendCsvCell. Cells shared by several rows are written once into side strings and pasted in
 * already quoted, so such text must go through cells() and not cell(), which would quote it again.
 * Identifiers and patient names take their shown form from the redactor.
 */
#include "core/exports/csv.hpp"

#include <charconv>
#include <unordered_map>

#include "core/codes/carc.hpp"
#include "core/codes/rarc.hpp"
#include "core/exports/remits.hpp"

namespace quorvial::exports {

using privacy::TokenKind;

// Writes the digits from the right into a small buffer, then appends the used part. The two cent
// digits and the point come first, so 5 gives "0.05" and -1205 gives "-12.05".
void appendDollars(std::string& out, money::Cents cents) {
  // Negating in unsigned arithmetic also works for the lowest possible value, whose positive
  // counterpart does not fit the signed type.
  unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                           : static_cast<unsigned long long>(cents);
  // Twenty digits at most, a point and a minus sign make 22 characters, so 24 are enough.
  char buf[24];
  char* end = buf + sizeof buf;
  char* at = end;
  *--at = static_cast<char>('0' + magnitude % 10);
  *--at = static_cast<char>('0' + magnitude / 10 % 10);
  *--at = '.';
  unsigned long long dollars = magnitude / 100;
  // The loop body runs before the test, so amounts under one dollar still get a 0 before the
  // point.
  do {
    *--at = static_cast<char>('0' + dollars % 10);
    dollars /= 10;
  } while (dollars != 0);
  if (cents < 0) *--at = '-';
  out.append(at, static_cast<std::size_t>(end - at));
}

// No amount gives an empty text, while an amount of zero gives "0.00"; the two stay distinct in
// the output.
std::string centsPlain(std::optional<money::Cents> cents) {
  std::string out;
  if (cents) appendDollars(out, *cents);
  return out;
}

// Accepts an optional leading minus, digits and at most one point, with at least one digit.
// "-12.50" passes; "-", ".", "+5" and "1e5" do not.
bool isPlainNumber(std::string_view text) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Adds one cell without its comma. Text starting with =, +, - or @ would be taken for a formula by
// a spreadsheet, so it gets a leading apostrophe and quotes, unless it is a plain number: "-5.00"
// stays as it is, "=A1" becomes "'=A1" inside quotes. Other text is quoted only when it holds a
// quote, a comma or a line break.
void appendCsvCell(std::string& out, std::string_view value) {
  const bool leadsFormula =
      !value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@');
  const bool guard = leadsFormula && !isPlainNumber(value);
  // A guarded cell is quoted in any case, so the scan below is skipped for it.
  bool quote = guard;
  for (std::size_t i = 0; i < value.size() && !quote; ++i) {
    const char c = value[i];
    quote = c == '"' || c == ',' || c == '\r' || c == '\n';
  }
  if (!quote) {
    out += value;
    return;
  }
  out += '"';
  if (guard) out += '\'';
  for (char c : value) {
    // A quote inside a quoted cell is doubled, which is how CSV tells it from the closing one.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csvCell(std::string_view value) {
  std::string out;
  appendCsvCell(out, value);
  return out;
}

std::string joinWords(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  appendWords(out, words, separator);
  return out;
}

// Codes that are unknown or have no text are passed over without leaving a stray separator, so the
// number of texts can be smaller than the number of codes.
std::string rarcDescriptions(const std::vector<std::string>& codes) {
  std::string out;
  for (const std::string& code : codes) {
    const codes::RarcEntry* entry = codes::rarcLookup(code);
    if (entry == nullptr || entry->text.empty()) continue;
    if (!out.empty()) out += " | ";
    out += entry->text;
  }
  return out;
}

namespace {

// Cells written one after another into the text, each row ended by CRLF.
class CsvWriter {
 public:
  // Keeps a reference to the caller's string, which must outlive the writer. A new writer counts
  // as being at the start of a row even if the string already has text.
  explicit CsvWriter(std::string& out) : out_(out) {}
  void cell(std::string_view value) {
    if (!first_) out_ += ',';
    first_ = false;
    appendCsvCell(out_, value);
  }
  // Text already written as cells (a shared row prefix).
  void cells(std::string_view written) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += written;
  }
  // Amounts are plain numbers and never quoted.
  void dollars(std::optional<money::Cents> cents) {
    if (!first_) out_ += ',';
    first_ = false;
    if (cents) appendDollars(out_, *cents);
  }
  // Writes only commas. At the start of a row three empty cells need two commas, after another
  // cell they need three. A single empty cell at the start adds no character, but clearing first_
  // makes the next cell bring its comma.
  void empty(int count) {
    if (count <= 0) return;
    out_.append(static_cast<std::size_t>(first_ ? count - 1 : count), ',');
    first_ = false;
  }
  void end() {
    out_ += "\r\n";
    first_ = true;
  }

 private:
  std::string& out_;
  // True until the current row has its first cell; every method that adds cells checks and clears
  // it, and end() sets it again.
  bool first_ = true;
};

// Cells of the reason and remark codes, written once per distinct code: a
// month's adjustments use a few hundred codes between them.
class CodeCells {
 public:
  // The code, its title and its category as three written cells; three
  // empty cells for no code.
  std::string_view carc(std::string_view code) {
    // try_emplace makes an empty entry on first sight, and the lookup and quoting run only then.
    // The returned view stays valid as later codes are added, since the map does not move its
    // elements.
    auto [it, added] = carcs_.try_emplace(code);
    if (added) {
      CsvWriter cells(it->second);
      const codes::CarcEntry* entry = codes::carcLookup(code);
      cells.cell(code);
      cells.cell(entry ? std::string_view(entry->title) : std::string_view());
      cells.cell(entry ? std::string_view(codes::categoryLabel(entry->category))
                       : std::string_view());
    }
    return it->second;
  }
  // The text the remark table has for a code; empty when it has none.
  std::string_view rarcText(std::string_view code) {
    // A code without a text is remembered too, as an empty view, so the table is not searched for
    // it again.
    auto [it, added] = rarcs_.try_emplace(code);
    if (added) {
      const codes::RarcEntry* entry = codes::rarcLookup(code);
      if (entry != nullptr) it->second = entry->text;
    }
    return it->second;
  }

 private:
  // The keys are views of the caller's code text, not copies. The remittances they point into must
  // stay alive and unchanged for as long as this cache is used.
  std::unordered_map<std::string_view, std::string> carcs_;
  std::unordered_map<std::string_view, std::string_view> rarcs_;
};

// The line's own service date, or the start of the claim's statement period when it has none.
std::string_view dateOf(const readers::ServiceLine& line, const readers::RemitClaim& claim) {
  return line.serviceDate.empty() ? claim.statementFrom : line.serviceDate;
}

// The remark codes and their texts, the last two cells before the
// classification.
void remarkCells(CsvWriter& cells, const readers::CodeList& remarks, CodeCells& codeCells,
                 std::string& scratch) {
  // One buffer serves both cells. This works because cell() copies the text out before the buffer
  // is cleared for the second.
  scratch.clear();
  appendWords(scratch, remarks, " ");
  cells.cell(scratch);
  scratch.clear();
  for (std::string_view code : remarks) {
    const std::string_view text = codeCells.rarcText(code);
    if (text.empty()) continue;
    if (!scratch.empty()) scratch += " | ";
    scratch += text;
  }
  cells.cell(scratch);
}

}  // namespace

// Each row has 32 cells: 6 of the payment, 8 of the claim, 9 of the line with its level, 5 of the
// adjustment and 4 of remarks and classification. A claim with one adjustment of its own and two
// lines holding none and three gives 1 + 1 + 3 = 5 rows. Line amounts repeat in each row of a
// line, so adding up the billed or paid column counts them more than once.
std::string buildLinesCsv(const privacy::WorkspaceScope& scope,
                          const engine::AnalysisResult& analysis, privacy::Redactor& redactor) {
  const AnalysedLines analysed(analysis);
  CodeCells codeCells;
  std::string out(kBom);
  CsvWriter row(out);
  // Header names are pasted in without quoting, so they must not contain commas, quotes or line
  // breaks.
  for (const char* name : linesCsvHeader) row.cells(name);
  row.end();

  // Sized once the first claims show how long a claim's rows run, so a
  // large file is written without the text being copied as it grows.
  std::size_t claims = 0;
  // A first pass only counts the claims, which the size estimate below needs before any row is
  // written.
  forEachPayment(scope, [&](const readers::RemitFile&, const readers::Payment& payment) {
    claims += payment.claims.size();
  });
  constexpr std::size_t kSample = 200;
  std::size_t written = 0;
  // Each row is its claim's cells (columns 1 to 14, the first six its
  // payment's), its line's cells or the claim level's, the adjustment's, and
  // the remarks and classification after; every part is written once and
  // copied into each of its rows.
  std::string paymentCells;
  std::string claimCells;
  std::string lineCells;
  std::string tailCells;
  std::string scratch;
  // Without an adjustment the five cells are still written, empty, so that the columns after them
  // keep their place.
  auto adjustmentCells = [&](const readers::Adjustment* a) {
    if (a == nullptr) {
      row.empty(5);
      return;
    }
    row.cell(a->group());
    // Already holds three finished cells with their commas, hence cells().
    row.cells(codeCells.carc(a->carc()));
    row.dollars(a->amount);
  };
  forEachPayment(scope, [&](const readers::RemitFile& file, const readers::Payment& payment) {
    // The side strings are cleared and get a new writer each time, so their text starts without a
    // comma; the row's writer adds it when pasting.
    paymentCells.clear();
    CsvWriter p(paymentCells);
    p.cell(file.name);
    p.cell(payment.payer.name);
    p.cell(redactor.token(TokenKind::payer, payment.payer.id));
    p.cell(redactor.token(TokenKind::trace, payment.traceNumber));
    p.cell(payment.paymentDate);
    p.dollars(payment.amount);
    for (const readers::RemitClaim& claim : payment.claims) {
      // Runs once, on reaching claim 201, before its rows are written. The average size of the
      // first 200 claims, times the claims left, plus 5 percent and 4096 bytes, is set aside. With
      // 1200 claims and 600000 bytes so far, that is 3000 x 1000 x 1.05 + 4096 = 3154096 bytes
      // more. A low estimate costs only a further copy.
      if (++written == kSample + 1 && claims > kSample)
        out.reserve(out.size() + (claims - kSample) * (out.size() / kSample) * 21 / 20 + 4096);
      claimCells.clear();
      CsvWriter c(claimCells);
      c.cell(redactor.token(TokenKind::pcn, claim.pcn));
      c.cell(claim.status);
      c.cell(redactor.token(TokenKind::icn, claim.payerClaimControl));
      c.cell(redactor.displayName(claim.patient.last, claim.patient.first));
      c.cell(redactor.token(TokenKind::member, claim.patient.id));
      c.dollars(claim.charge);
      c.dollars(claim.paid);
      c.dollars(claim.patientResponsibility);

      // The claim's closing cells are needed only if a claim-level row follows: for its own
      // adjustments, or when it has no service lines. The last two are empty because a
      // classification belongs to a line.
      if (!claim.adjustments.empty() || claim.serviceLines.empty()) {
        tailCells.clear();
        CsvWriter t(tailCells);
        remarkCells(t, claim.remarks, codeCells, scratch);
        t.cell("");
        t.cell("");
      }
      // Leaves the eight line columns empty and marks the level as "claim", so these rows can be
      // told from line rows.
      auto claimRow = [&](const readers::Adjustment* a) {
        row.cells(paymentCells);
        row.cells(claimCells);
        row.empty(8);
        row.cell("claim");
        adjustmentCells(a);
        row.cells(tailCells);
        row.end();
      };
      // Must come before the loop over the lines, which overwrites tailCells with each line's own
      // remarks.
      for (const readers::Adjustment& a : claim.adjustments) claimRow(&a);

      for (const readers::ServiceLine& line : claim.serviceLines) {
        // Null when the analysis has no entry for this line; its classification and reason cells
        // are then empty.
        const engine::AnalysedLine* found = analysed.find(line.id);
        lineCells.clear();
        CsvWriter l(lineCells);
        l.cell(dateOf(line, claim));
        l.cell(line.procedure);
        scratch.clear();
        appendWords(scratch, line.modifiers, " ");
        l.cell(scratch);
        l.cell(line.originalProcedure());
        l.cell(line.units);
        l.dollars(line.charge);
        l.dollars(line.allowed);
        l.dollars(line.paid);
        l.cell("line");
        tailCells.clear();
        CsvWriter t(tailCells);
        remarkCells(t, line.remarks, codeCells, scratch);
        t.cell(found ? engine::labelOf(found->cls) : std::string_view());
        t.cell(found ? std::string_view(found->reason) : std::string_view());
        auto lineRow = [&](const readers::Adjustment* a) {
          row.cells(paymentCells);
          row.cells(claimCells);
          row.cells(lineCells);
          adjustmentCells(a);
          row.cells(tailCells);
          row.end();
        };
        // A line without adjustments still gets one row, with the adjustment cells empty, so that
        // it does not drop out of the export.
        if (line.adjustments.empty()) lineRow(nullptr);
        for (const readers::Adjustment& a : line.adjustments) lineRow(&a);
      }
      // Keeps a claim with neither lines nor adjustments in the output. With no lines, tailCells
      // still holds the claim's own closing cells here.
      if (claim.serviceLines.empty() && claim.adjustments.empty()) claimRow(nullptr);
    }
  });
  return out;
}

namespace {

// Every key any target's catalog has.
enum class Key {
  file,
  payer,
  payer_id,
  trace,
  payment_date,
  pcn,
  clp02,
  icn,
  patient,
  member_id,
  dos,
  paid_cpt,
  modifiers,
  billed_cpt,
  units,
  billed,
  allowed,
  paid,
  patient_resp,
  balanced,
  cas_group,
  carc,
  carc_desc,
  carc_cat,
  cas_amt,
  rarc,
  rarc_desc,
  classification,
  reason,
  rank,
  type,
  procedure,
  expected,
  recoverable,
  deadline,
  days_left,
  codes,
  none
};

// Ties a column name as stored in a layout to its key.
struct KeyName {
  const char* name;
  Key key;
};

// A key missing from this table is never chosen by outputKeys, and its column stays empty even if
// the catalog lists it.
constexpr KeyName keyNames[] = {
    {"file", Key::file},
    {"payer", Key::payer},
    {"payer_id", Key::payer_id},
    {"trace", Key::trace},
    {"payment_date", Key::payment_date},
    {"pcn", Key::pcn},
    {"clp02", Key::clp02},
    {"icn", Key::icn},
    {"patient", Key::patient},
    {"member_id", Key::member_id},
    {"dos", Key::dos},
    {"paid_cpt", Key::paid_cpt},
    {"modifiers", Key::modifiers},
    {"billed_cpt", Key::billed_cpt},
    {"units", Key::units},
    {"billed", Key::billed},
    {"allowed", Key::allowed},
    {"paid", Key::paid},
    {"patient_resp", Key::patient_resp},
    {"balanced", Key::balanced},
    {"cas_group", Key::cas_group},
    {"carc", Key::carc},
    {"carc_desc", Key::carc_desc},
    {"carc_cat", Key::carc_cat},
    {"cas_amt", Key::cas_amt},
    {"rarc", Key::rarc},
    {"rarc_desc", Key::rarc_desc},
    {"classification", Key::classification},
    {"reason", Key::reason},
    {"rank", Key::rank},
    {"type", Key::type},
    {"procedure", Key::procedure},
    {"expected", Key::expected},
    {"recoverable", Key::recoverable},
    {"deadline", Key::deadline},
    {"days_left", Key::days_left},
    {"codes", Key::codes},
};

// The output columns' keys; a key outside the target's catalog (a stored
// layout naming a column that is gone) has no value.
std::vector<Key> outputKeys(const engine::ExportLayout& layout) {
  // One key goes in for each enabled column, Key::none included. Dropping an unknown column here
  // would shift all later cells to the left of their headers.
  std::vector<Key> keys;
  const auto& catalog = engine::exportColumns(layout.target);
  for (const engine::ExportColumn& column : layout.columns) {
    if (!column.enabled) continue;
    Key key = Key::none;
    bool inCatalog = false;
    // The name must be in this target's own catalog; being known to another target is not enough.
    for (const engine::CatalogColumn& c : catalog) inCatalog = inCatalog || column.key == c.key;
    if (inCatalog)
      for (const KeyName& k : keyNames)
        if (column.key == k.name) key = k.key;
    keys.push_back(key);
  }
  return keys;
}

// What one output row is made from. It holds references and pointers into the scope and the
// analysis, so it must not outlive them. A null `line` makes it a claim row, and the cells that
// both targets share then take the claim's values.
struct LineRow {
  const readers::RemitFile& file;
  const readers::Payment& payment;
  const readers::RemitClaim& claim;
  const readers::ServiceLine* line = nullptr;       // lines target only
  const readers::Adjustment* adjustment = nullptr;  // lines target, when the line has one
  const engine::AnalysedLine* analysed = nullptr;
};

// A run of codes joined by `separator` into `held`.
template <typename Words>
std::string_view joined(std::string& held, const Words& words, std::string_view separator = " ") {
  // The result is a view of `held` and lasts only until that buffer is next changed, so the caller
  // must write it out before building another cell.
  held.clear();
  appendWords(held, words, separator);
  return held;
}

// The remark table's texts for the codes, those without one skipped, joined
// by " | " into `held`.
template <typename Codes>
std::string_view remarkTexts(std::string& held, const Codes& codes) {
  held.clear();
  for (std::string_view code : codes) {
    const codes::RarcEntry* entry = codes::rarcLookup(code);
    if (entry == nullptr || entry->text.empty()) continue;
    if (!held.empty()) held += " | ";
    held += entry->text;
  }
  return held;
}

// The view points into the caller's buffer, without an end mark. Any long long fits, as its
// longest form has 20 characters including the sign.
std::string_view whole(char (&buffer)[24], long long value) {
  return {buffer, static_cast<std::size_t>(
                      std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer)};
}

// One cell of a remittance row. Fields, amounts and (with masking off)
// identifiers are written as they are held; a value made of several parts
// is put together in `held`, which every cell reuses.
void remitCell(CsvWriter& row, Key key, const LineRow& r, privacy::Redactor& red,
               std::string& held) {
  // Each case writes exactly one cell, empty if the row has no such value, which keeps rows
  // aligned with the header. `held` can be shared because the cell is copied into the row before
  // the next one is built.
  const readers::ServiceLine* line = r.line;
  const readers::Adjustment* a = r.adjustment;
  const codes::CarcEntry* entry = nullptr;
  switch (key) {
    case Key::file:
      return row.cell(r.file.name);
    case Key::payer:
      return row.cell(r.payment.payer.name);
    case Key::payer_id:
      return row.cell(shownToken(red, TokenKind::payer, r.payment.payer.id, held));
    case Key::trace:
      return row.cell(shownToken(red, TokenKind::trace, r.payment.traceNumber, held));
    case Key::payment_date:
      return row.cell(r.payment.paymentDate);
    case Key::pcn:
      return row.cell(shownToken(red, TokenKind::pcn, r.claim.pcn, held));
    case Key::clp02:
      return row.cell(r.claim.status);
    case Key::icn:
      return row.cell(shownToken(red, TokenKind::icn, r.claim.payerClaimControl, held));
    case Key::patient:
      return row.cell(shownName(red, r.claim.patient.last, r.claim.patient.first, held));
    case Key::member_id:
      return row.cell(shownToken(red, TokenKind::member, r.claim.patient.id, held));
    case Key::dos:
      return row.cell(line ? dateOf(*line, r.claim) : std::string_view());
    case Key::paid_cpt:
      return row.cell(line ? std::string_view(line->procedure) : std::string_view());
    case Key::modifiers:
      return row.cell(line ? joined(held, line->modifiers) : std::string_view());
    case Key::billed_cpt:
      return row.cell(line ? std::string_view(line->originalProcedure()) : std::string_view());
    case Key::units:
      return row.cell(line ? std::string_view(line->units) : std::string_view());
    case Key::billed:
      // A line row shows the line's charge and a claim row the claim's; the paid column below
      // makes the same choice.
      return row.dollars(line ? line->charge : r.claim.charge);
    case Key::allowed:
      return row.dollars(line ? line->allowed : std::nullopt);
    case Key::paid:
      return row.dollars(line ? line->paid : r.claim.paid);
    case Key::patient_resp:
      // Filled in claim rows only, as is the balanced column; a line row leaves both empty.
      return row.dollars(line ? std::nullopt
                              : std::optional<money::Cents>(r.claim.patientResponsibility));
    case Key::balanced:
      return row.cell(line ? "" : (r.claim.balanced() ? "Yes" : "No"));
    case Key::cas_group:
      return row.cell(a ? std::string_view(a->group()) : std::string_view());
    case Key::carc:
      return row.cell(a ? std::string_view(a->carc()) : std::string_view());
    case Key::carc_desc:
      entry = a ? codes::carcLookup(a->carc()) : nullptr;
      return row.cell(entry ? std::string_view(entry->title) : std::string_view());
    case Key::carc_cat:
      entry = a ? codes::carcLookup(a->carc()) : nullptr;
      return row.cell(entry ? std::string_view(codes::categoryLabel(entry->category))
                            : std::string_view());
    case Key::cas_amt:
      // An adjustment without a reason code shows no amount in this export.
      return row.dollars(a && !a->carc().empty() ? std::optional<money::Cents>(a->amount)
                                                 : std::nullopt);
    case Key::rarc:
      return row.cell(line ? joined(held, line->remarks) : std::string_view());
    case Key::rarc_desc:
      return row.cell(line ? remarkTexts(held, line->remarks) : std::string_view());
    case Key::classification:
      return row.cell(r.analysed ? engine::labelOf(r.analysed->cls) : std::string_view());
    case Key::reason:
      return row.cell(r.analysed ? std::string_view(r.analysed->reason) : std::string_view());
    // Covers Key::none and keys that belong to the queue, such as rank.
    default:
      return row.cell("");
  }
}

// Whether a key's value is the same in every row of a claim: its payment's
// and its own fields.
bool ofTheClaim(Key key) {
  // Decides what buildLayoutCsv copies from a claim's first row into the others. A key listed here
  // must not read the line, the adjustment or the analysis. Hence dos is absent, since it depends
  // on the line, and so are billed and paid, which in line rows are the line's amounts.
  switch (key) {
    case Key::file:
    case Key::payer:
    case Key::payer_id:
    case Key::trace:
    case Key::payment_date:
    case Key::pcn:
    case Key::clp02:
    case Key::icn:
    case Key::patient:
    case Key::member_id:
      return true;
    default:
      return false;
  }
}

// One cell of a queue row, as remitCell writes them.
void queueCell(CsvWriter& row, Key key, const engine::WorkItem& item, std::size_t rank,
               privacy::Redactor& red, std::string& held) {
  // Local storage for rank and days left is enough, since the row copies the digits before this
  // returns.
  char digits[24];
  switch (key) {
    case Key::rank:
      return row.cell(whole(digits, static_cast<long long>(rank)));
    case Key::type:
      return row.cell(engine::labelOf(item.type));
    case Key::payer:
      return row.cell(item.payer);
    case Key::pcn:
      // With masking off the identifier and the reason are the item's own.
      return row.cell(red.enabled() ? std::string_view(held = red.itemPcn(item))
                                    : std::string_view(item.pcn));
    case Key::patient:
      return row.cell(held = red.patientKeyDisplay(item.patientKey));
    case Key::procedure:
      return row.cell(item.procedure);
    case Key::dos:
      return row.cell(item.serviceDate);
    case Key::billed:
      return row.dollars(item.billed);
    case Key::paid:
      return row.dollars(item.paid);
    case Key::expected:
      return row.dollars(item.expected);
    case Key::recoverable:
      return row.dollars(item.recoverable);
    case Key::deadline:
      return row.cell(item.deadline);
    case Key::days_left:
      // No value gives an empty cell, while zero days gives "0". A negative count such as -3
      // counts as a plain number and gets no apostrophe.
      return row.cell(item.daysLeft ? whole(digits, *item.daysLeft) : std::string_view());
    case Key::codes:
      return row.cell(joined(held, item.codes));
    case Key::reason:
      return row.cell(red.enabled() ? std::string_view(held = red.itemReason(item))
                                    : std::string_view(item.reason));
    default:
      return row.cell("");
  }
}

}  // namespace

// Writes the header from the enabled columns, then the rows for the layout's target: one per work
// item, per claim, or per adjustment of each service line. Any other target gives the header
// alone.
std::string buildLayoutCsv(const engine::ExportLayout& layout, const privacy::WorkspaceScope& scope,
                           const engine::AnalysisResult& analysis, privacy::Redactor& redactor) {
  std::string out(kBom);
  CsvWriter row(out);
  for (const engine::ExportColumn& column : layout.columns)
    if (column.enabled) row.cell(column.header);
  row.end();

  // Takes the enabled columns in the same order as the header loop above; the two must keep the
  // same filter so that each cell falls under its own header.
  const std::vector<Key> keys = outputKeys(layout);
  std::string held;
  if (layout.target == "queue") {
    // The rank is the item's place in the analysis, counted from 1, so the export keeps that
    // order.
    for (std::size_t i = 0; i < analysis.items.size(); ++i) {
      for (Key key : keys) queueCell(row, key, analysis.items[i], i + 1, redactor, held);
      row.end();
    }
  } else if (layout.target == "claims") {
    forEachPayment(scope, [&](const readers::RemitFile& file, const readers::Payment& payment) {
      for (const readers::RemitClaim& claim : payment.claims) {
        // Leaves line, adjustment and analysis null, which makes remitCell use the claim's own
        // values.
        const LineRow r{file, payment, claim};
        for (Key key : keys) remitCell(row, key, r, redactor, held);
        row.end();
      }
    });
  } else if (layout.target == "lines") {
    const AnalysedLines analysed(analysis);
    // The cells of a claim's own fields are the same in each of its rows:
    // written once, at its first row, and copied into the others.
    std::vector<std::string> claimCells(keys.size());
    forEachPayment(scope, [&](const readers::RemitFile& file, const readers::Payment& payment) {
      for (const readers::RemitClaim& claim : payment.claims)
        for (const readers::ServiceLine& line : claim.serviceLines) {
          LineRow r{file, payment, claim, &line, nullptr, analysed.find(line.id)};
          // Comparing addresses picks out the claim's first line, so the shared cells are refilled
          // once per claim, before any of its rows is written.
          if (&line == &claim.serviceLines.front())
            for (std::size_t i = 0; i < keys.size(); ++i) {
              if (!ofTheClaim(keys[i])) continue;
              claimCells[i].clear();
              // A new writer for each slot keeps commas out of the stored cell; the row adds them
              // when it is pasted.
              CsvWriter one(claimCells[i]);
              remitCell(one, keys[i], r, redactor, held);
            }
          // Uses `r` by reference, so each call writes whichever adjustment was set last.
          auto write = [&] {
            for (std::size_t i = 0; i < keys.size(); ++i) {
              if (ofTheClaim(keys[i]))
                row.cells(claimCells[i]);
              else
                remitCell(row, keys[i], r, redactor, held);
            }
            row.end();
          };
          // As in buildLinesCsv, a line without adjustments gives one row; here r.adjustment is
          // still null. A claim without service lines gives no rows for this target.
          if (line.adjustments.empty()) write();
          for (const readers::Adjustment& a : line.adjustments) {
            r.adjustment = &a;
            write();
          }
        }
    });
  }
  return out;
}

}  // namespace quorvial::exports
