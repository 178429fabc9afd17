#include "core/exports/workbook.hpp"

#include <algorithm>
#include <iterator>

#include "core/codes/carc.hpp"
#include "core/exports/csv.hpp"
#include "core/exports/remits.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::exports {

using storage::TokenKind;

SheetCell textCell(std::string text) {
  SheetCell cell;
  cell.text = std::move(text);
  return cell;
}

std::optional<SheetCell> moneyCell(std::optional<readers::Cents> cents) {
  if (!cents) return std::nullopt;
  SheetCell cell;
  cell.kind = SheetCell::Kind::money;
  cell.cents = *cents;
  return cell;
}

std::optional<SheetCell> numberCell(std::optional<double> number) {
  if (!number) return std::nullopt;
  SheetCell cell;
  cell.kind = SheetCell::Kind::number;
  cell.number = *number;
  return cell;
}

void appendXmlEscaped(std::string& out, std::string_view value) {
  for (std::size_t i = 0; i < value.size();) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Malformed UTF-8 decodes as U+FFFD one byte at a time, and is written so.
    const std::size_t from = i;
    const char32_t code = text::decodeAt(value, i);
    if (code == 0xFFFD) {
      out += "\xEF\xBF\xBD";
    } else if (code != 0xFFFE && code != 0xFFFF) {
      out.append(value, from, i - from);
    }
  }
}

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendXmlEscaped(out, text);
  return out;
}

std::string columnLetters(std::size_t index) {
  std::string letters;
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

namespace {

constexpr std::string_view kDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

void appendCell(std::string& out, const SheetCell& cell, std::string_view ref, bool headerRow) {
  out += "<c r=\"";
  out += ref;
  switch (cell.kind) {
    case SheetCell::Kind::text:
      out += headerRow ? "\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">"
                       : "\" t=\"inlineStr\" s=\"2\"><is><t xml:space=\"preserve\">";
      appendXmlEscaped(out, cell.text);
      out += "</t></is></c>";
      break;
    case SheetCell::Kind::money:
      out += "\" s=\"3\"><v>";
      out += readers::dollarsText(cell.cents);
      out += "</v></c>";
      break;
    case SheetCell::Kind::number:
      out += "\"><v>";
      out += readers::numberToScriptText(cell.number);
      out += "</v></c>";
      break;
  }
}

}  // namespace

std::string sheetXml(const SheetSpec& sheet) {
  std::string out;
  out.reserve(256 + sheet.rows.size() * sheet.header.size() * 48);
  out += kDeclaration;
  out += "\n<worksheet xmlns=\"";
  out += kMainNs;
  out += "\" xmlns:r=\"";
  out += kRelNs;
  out +=
      "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
      "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews><cols>";
  for (std::size_t i = 0; i < sheet.header.size(); ++i) {
    double width =
        sheet.widths && i < sheet.widths->size()
            ? (*sheet.widths)[i]
            : static_cast<double>(std::min<std::size_t>(
                  40, std::max<std::size_t>(10, text::utf16Length(sheet.header[i]) + 2)));
    const std::string column = std::to_string(i + 1);
    out += "<col min=\"" + column + "\" max=\"" + column + "\" width=\"" +
           readers::numberToScriptText(width) + "\" customWidth=\"1\"/>";
  }
  out += "</cols><sheetData>";

  // Column letters are the same on every row; work them out once.
  std::size_t columns = sheet.header.size();
  for (const SheetRow& row : sheet.rows) columns = std::max(columns, row.size());
  std::vector<std::string> letters(columns);
  for (std::size_t i = 0; i < columns; ++i) letters[i] = columnLetters(i);

  std::string ref;
  auto writeRow = [&](std::size_t number, auto&& cells, std::size_t count, bool headerRow) {
    const std::string r = std::to_string(number);
    out += "<row r=\"" + r + "\">";
    for (std::size_t i = 0; i < count; ++i) {
      const SheetCell* cell = cells(i);
      if (cell == nullptr) continue;
      ref = letters[i];
      ref += r;
      appendCell(out, *cell, ref, headerRow);
    }
    out += "</row>";
  };
  std::vector<SheetCell> headerCells;
  for (const std::string& h : sheet.header) headerCells.push_back(textCell(h));
  writeRow(
      1, [&](std::size_t i) { return &headerCells[i]; }, headerCells.size(), true);
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const SheetRow& row = sheet.rows[r];
    writeRow(
        r + 2, [&](std::size_t i) { return row[i] ? &*row[i] : nullptr; }, row.size(), false);
  }
  out += "</sheetData><autoFilter ref=\"A1:";
  out += columnLetters(sheet.header.empty() ? 0 : sheet.header.size() - 1);
  out += std::to_string(sheet.rows.size() + 1);
  out += "\"/></worksheet>";
  return out;
}

namespace {

// Everything of the package before the worksheet parts.
PackageParts packageHead(const std::vector<std::string>& sheetNames) {
  const std::size_t n = sheetNames.size();
  PackageParts parts;

  std::string types(kDeclaration);
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (std::size_t i = 1; i <= n; ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  types += "</Types>";
  parts.push_back({"[Content_Types].xml", std::move(types)});

  std::string rels(kDeclaration);
  rels += "<Relationships xmlns=\"";
  rels += kPackageRelNs;
  rels += "\"><Relationship Id=\"rId1\" Type=\"";
  rels += kRelNs;
  rels += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  parts.push_back({"_rels/.rels", std::move(rels)});

  std::string workbook(kDeclaration);
  workbook += "<workbook xmlns=\"";
  workbook += kMainNs;
  workbook += "\" xmlns:r=\"";
  workbook += kRelNs;
  workbook += "\"><sheets>";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i + 1);
    workbook += "<sheet name=\"" + xmlEscape(text::cutUtf16(sheetNames[i], 31)) + "\" sheetId=\"" +
                number + "\" r:id=\"rId" + number + "\"/>";
  }
  workbook += "</sheets></workbook>";
  parts.push_back({"xl/workbook.xml", std::move(workbook)});

  std::string workbookRels(kDeclaration);
  workbookRels += "<Relationships xmlns=\"";
  workbookRels += kPackageRelNs;
  workbookRels += "\">";
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    workbookRels += "<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(kRelNs) +
                    "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
  }
  workbookRels += "<Relationship Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" +
                  std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/></Relationships>";
  parts.push_back({"xl/_rels/workbook.xml.rels", std::move(workbookRels)});

  std::string styles(kDeclaration);
  styles += "<styleSheet xmlns=\"";
  styles += kMainNs;
  styles +=
      "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>"
      "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFE8EEF7\"/><bgColor "
      "indexed=\"64\"/>"
      "</patternFill></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"4\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
      "applyFill=\"1\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\"/>"
      "</cellXfs>"
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
      "</styleSheet>";
  parts.push_back({"xl/styles.xml", std::move(styles)});
  return parts;
}

std::string sheetPath(std::size_t number) {
  return "xl/worksheets/sheet" + std::to_string(number) + ".xml";
}

}  // namespace

PackageParts zipWorkbook(const std::vector<SheetSpec>& sheets) {
  std::vector<std::string> names;
  for (const SheetSpec& sheet : sheets) names.push_back(sheet.name);
  PackageParts parts = packageHead(names);
  for (std::size_t i = 0; i < sheets.size(); ++i)
    parts.push_back({sheetPath(i + 1), sheetXml(sheets[i])});
  return parts;
}

namespace {

struct Sources {
  const storage::WorkspaceScope& scope;
  const engine::AnalysisResult& analysis;
  storage::Redactor& red;
  std::string_view now;
};

SheetCell text(std::string value) {
  return textCell(std::move(value));
}
std::optional<SheetCell> money(readers::Cents cents) {
  return moneyCell(cents);
}
std::optional<SheetCell> number(double value) {
  return numberCell(value);
}

std::string yesNo(bool value) {
  return value ? "Yes" : "No";
}

SheetSpec summarySheet(const Sources& s) {
  const engine::AnalysisSummary& m = s.analysis.summary;
  SheetSpec sheet{"Summary", {"Metric", "Value", "Notes"}, std::vector<double>{36, 18, 70}, {}};
  auto add = [&](const char* metric, std::optional<SheetCell> value, const char* note = nullptr) {
    SheetRow row{text(metric), std::move(value)};
    if (note) row.push_back(text(note));
    sheet.rows.push_back(std::move(row));
  };
  add("Files", number(m.files), "835 files reconciled locally in the browser");
  add("Payments (ST/SE)", number(m.payments));
  add("Claims", number(m.claims));
  add("Service lines", number(m.serviceLines));
  add("Total billed (ΣCLP03)", money(m.billed));
  add("Total paid on claims (ΣCLP04)", money(m.paid));
  add("PLB adjustments (ΣPLB)", money(m.plb), "Positive = taken back from the deposit");
  add("Deposits (ΣBPR02)", money(m.deposits), "BPR02 = ΣCLP04 − ΣPLB");
  add("Unbalanced payments", number(m.unbalancedPayments));
  add("Patient responsibility (PR)", money(m.patientResp));
  add("Contractual CO-45", money(m.co45));
  add("Estimated recoverable (queue)", money(m.recoverable),
      "Estimates; confirm against contract before appealing");
  add("Suspected underpaid / downcoded", money(m.suspectedUnderpaid));
  add("Ghost A/R claims", number(m.ghostCount), "Submitted with no 835 after the threshold");
  add("Ghost A/R billed", money(m.ghostAmount));
  add("Rejected before adjudication", number(m.frontEndRejects),
      "277CA / 999 rejections with no 835 — correct and resubmit");
  add("Redaction",
      text(s.red.enabled() ? "PHI masked (deterministic tokens)" : "Not redacted — contains PHI"));
  add("Generated", text(std::string(s.now)),
      "Generated locally by Quorvial; no data left this device");
  sheet.rows.push_back({text("")});
  sheet.rows.push_back(
      {text("Payer"), text("Paid"), text("Billed / PLB / Deposits / Recoverable")});
  for (const engine::PayerRow& p : s.analysis.payers)
    sheet.rows.push_back(
        {text(p.payer), money(p.paid),
         text("billed " + centsPlain(p.billed) + " · PLB " + centsPlain(p.plb) + " · deposits " +
              centsPlain(p.deposits) + " · recoverable " + centsPlain(p.recoverable))});
  return sheet;
}

std::string adjustmentText(const readers::Adjustment& a) {
  return a.group + "-" + a.carc + " " + centsPlain(a.amount);
}

SheetSpec claimsSheet(const Sources& s) {
  SheetSpec sheet{"Claims",
                  {"File", "Payer", "Check/EFT Trace (TRN02)", "Payment Date", "PCN (CLP01)",
                   "Status (CLP02)", "Patient", "Member ID", "Payer ICN (CLP07)", "Billed (CLP03)",
                   "Paid (CLP04)", "Patient Resp (CLP05)", "Statement From", "Statement To",
                   "Balanced", "Balance Diff", "Claim CAS"},
                  std::nullopt,
                  {}};
  forEachPayment(s.scope, [&](const readers::RemitFile& file, const readers::Payment& payment) {
    for (const readers::RemitClaim& c : payment.claims) {
      std::string cas;
      for (const readers::Adjustment& a : c.adjustments) {
        if (!cas.empty()) cas += "; ";
        cas += adjustmentText(a);
      }
      sheet.rows.push_back(
          {text(file.name), text(payment.payer.name),
           text(s.red.token(TokenKind::trace, payment.traceNumber)), text(payment.paymentDate),
           text(s.red.token(TokenKind::pcn, c.pcn)), text(c.status),
           text(s.red.displayName(c.patient.last, c.patient.first)),
           text(s.red.token(TokenKind::member, c.patient.id)),
           text(s.red.token(TokenKind::icn, c.payerClaimControl)), money(c.charge), money(c.paid),
           money(c.patientResponsibility), text(c.statementFrom), text(c.statementTo),
           text(yesNo(c.balanced)), money(c.balanceDiff), text(std::move(cas))});
    }
  });
  return sheet;
}

SheetSpec serviceLinesSheet(const Sources& s) {
  SheetSpec sheet{
      "ServiceLines",
      {"PCN", "Payer", "Patient", "DOS", "Paid CPT (SVC01)", "Modifiers", "Billed CPT (SVC06)",
       "Units", "Billed (SVC02)", "Allowed (AMT*B6)", "Paid (SVC03)", "Patient Resp",
       "Line Control (REF*6R)", "RARC", "Classification", "Reason", "Balanced"},
      std::nullopt,
      {}};
  const AnalysedLines analysed(s.analysis);
  forEachPayment(s.scope, [&](const readers::RemitFile&, const readers::Payment& payment) {
    for (const readers::RemitClaim& c : payment.claims) {
      const std::string pcn = s.red.token(TokenKind::pcn, c.pcn);
      const std::string patient = s.red.displayName(c.patient.last, c.patient.first);
      for (const readers::ServiceLine& l : c.serviceLines) {
        const engine::AnalysedLine* a = analysed.find(l.id);
        sheet.rows.push_back(
            {text(pcn), text(payment.payer.name), text(patient),
             text(l.serviceDate.empty() ? c.statementFrom : l.serviceDate), text(l.procedure),
             text(joinWords(l.modifiers)), text(l.originalProcedure), text(l.units),
             money(l.charge), moneyCell(l.allowed), money(l.paid), money(a ? a->patientResp : 0),
             text(s.red.token(TokenKind::ctrl, l.controlNumber)), text(joinWords(l.remarks)),
             text(a ? std::string(engine::labelOf(a->cls)) : ""), text(a ? a->reason : ""),
             text(yesNo(l.balanced))});
      }
    }
  });
  return sheet;
}

std::string adjustmentDescription(const readers::Adjustment& a) {
  std::string out = a.group + "-" + a.carc;
  if (const codes::CarcEntry* entry = codes::carcLookup(a.carc)) out += ": " + entry->title;
  return out;
}

SheetSpec casSheet(const Sources& s) {
  SheetSpec sheet{
      "CAS_Adjustments",
      {"PCN", "Payer", "Level", "CPT", "Group", "CARC", "Amount", "Quantity", "Description"},
      std::vector<double>{16, 30, 8, 10, 8, 8, 12, 10, 70},
      {}};
  forEachPayment(s.scope, [&](const readers::RemitFile&, const readers::Payment& payment) {
    for (const readers::RemitClaim& c : payment.claims) {
      const std::string pcn = s.red.token(TokenKind::pcn, c.pcn);
      auto add = [&](const char* level, const std::string& cpt, const readers::Adjustment& a) {
        sheet.rows.push_back({text(pcn), text(payment.payer.name), text(level), text(cpt),
                              text(a.group), text(a.carc), money(a.amount),
                              text(a.quantity.value_or("")), text(adjustmentDescription(a))});
      };
      for (const readers::Adjustment& a : c.adjustments) add("Claim", "", a);
      for (const readers::ServiceLine& l : c.serviceLines)
        for (const readers::Adjustment& a : l.adjustments) add("Line", l.procedure, a);
    }
  });
  return sheet;
}

SheetSpec plbSheet(const Sources& s) {
  SheetSpec sheet{"PLB_Adjustments",
                  {"File", "Payer", "Trace (TRN02)", "Payment Date", "Provider ID", "Fiscal Period",
                   "Reason", "Reference", "Amount"},
                  std::nullopt,
                  {}};
  forEachPayment(s.scope, [&](const readers::RemitFile& file, const readers::Payment& payment) {
    for (const readers::PlbRecord& plb : payment.plbs)
      for (const readers::PlbAdjustment& a : plb.adjustments)
        sheet.rows.push_back(
            {text(file.name), text(payment.payer.name),
             text(s.red.token(TokenKind::trace, payment.traceNumber)), text(payment.paymentDate),
             text(s.red.token(TokenKind::payee, plb.providerId)), text(plb.fiscalPeriodDate),
             text(a.reason),
             text(a.reference.empty() ? "" : s.red.token(TokenKind::icn, a.reference)),
             money(a.amount)});
  });
  return sheet;
}

SheetSpec queueSheet(const Sources& s) {
  SheetSpec sheet{"Recovery_Queue",
                  {"Rank", "Type", "Payer", "PCN", "Patient", "Procedure", "DOS", "Billed", "Paid",
                   "Allowed", "Expected", "Recoverable (est.)", "Appealability", "Deadline",
                   "Days Left", "Score", "Codes", "Reason / Next step", "Rule"},
                  std::vector<double>{6, 22, 30, 14, 16, 18, 12, 12, 12, 12, 12, 16, 12, 12, 10, 12,
                                      20, 80, 24},
                  {}};
  for (std::size_t i = 0; i < s.analysis.items.size(); ++i) {
    const engine::WorkItem& item = s.analysis.items[i];
    std::optional<double> daysLeft;
    if (item.daysLeft) daysLeft = *item.daysLeft;
    sheet.rows.push_back(
        {number(static_cast<double>(i + 1)), text(std::string(engine::labelOf(item.type))),
         text(item.payer), text(s.red.itemPcn(item)),
         text(s.red.patientKeyDisplay(item.patientKey)), text(item.procedure),
         text(item.serviceDate), money(item.billed), money(item.paid), moneyCell(item.allowed),
         moneyCell(item.expected), money(item.recoverable), number(item.appealability),
         text(item.deadline), numberCell(daysLeft),
         money(static_cast<readers::Cents>(engine::roundHalfUp(item.score))),
         text(joinWords(item.codes)), text(s.red.itemReason(item)), text(item.ruleLabel)});
  }
  return sheet;
}

using SheetBuilder = SheetSpec (*)(const Sources&);
constexpr SheetBuilder sheetBuilders[] = {summarySheet, claimsSheet, serviceLinesSheet,
                                          casSheet,     plbSheet,    queueSheet};
const std::vector<std::string> workbookSheetNames = {
    "Summary", "Claims", "ServiceLines", "CAS_Adjustments", "PLB_Adjustments", "Recovery_Queue"};

}  // namespace

std::vector<SheetSpec> workbookSheets(const storage::WorkspaceScope& scope,
                                      const engine::AnalysisResult& analysis,
                                      storage::Redactor& redactor, std::string_view nowIso) {
  const Sources sources{scope, analysis, redactor, nowIso};
  std::vector<SheetSpec> sheets;
  for (SheetBuilder build : sheetBuilders) sheets.push_back(build(sources));
  return sheets;
}

PackageParts buildWorkbook(const storage::WorkspaceScope& scope,
                           const engine::AnalysisResult& analysis, storage::Redactor& redactor,
                           std::string_view nowIso) {
  const Sources sources{scope, analysis, redactor, nowIso};
  PackageParts parts = packageHead(workbookSheetNames);
  for (std::size_t i = 0; i < std::size(sheetBuilders); ++i)
    parts.push_back({sheetPath(i + 1), sheetXml(sheetBuilders[i](sources))});
  return parts;
}

}  // namespace quorvial::exports
