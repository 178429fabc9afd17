/*
 * Turns an ExportContext into a file name and the document's bytes; nothing is written to disk
 * here. Both appeal exports resolve one queue item from the options and render the same context,
 * as a PDF or as zipped parts, while the claim extract searches the remittances in scope. A
 * selection that fails throws before anything is rendered.
 */
#include "tools/cli/export_documents.hpp"

#include <stdexcept>

#include "core/exports/appeal_letter.hpp"
#include "core/exports/claim_extract.hpp"
#include "core/exports/monthly_report.hpp"
#include "core/exports/names.hpp"
#include "tools/cli/zip_writer.hpp"

namespace quorvial::cli {

namespace {

// Word-processor documents are deflated at level 6, as the page's zip
// library writes them.
constexpr int kDocxZipLevel = 6;

// An option that was not given and one given as empty text look the same to the callers: both come
// back empty.
std::string option(const ExportContext& c, const std::string& name) {
  auto found = c.options.find(name);
  return found == c.options.end() ? std::string() : found->second;
}

// The queue item of --item N (its position in the queue, from 1) or
// --item-key KEY.
const engine::WorkItem& selectedItem(const ExportContext& c) {
  const auto& items = c.analysis.items;
  const std::string position = option(c, "--item");
  const std::string key = option(c, "--item-key");
  // The position wins when both options are given; the key is then not looked at.
  if (!position.empty()) {
    std::size_t used = 0;
    long long n = 0;
    try {
      n = std::stoll(position, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stoll stops at the first character it cannot use, so "3x" gives n = 3 with used = 1 against
    // a size of 2 and is refused. A failed conversion leaves used at 0, which cannot equal the
    // size of a non-empty text.
    if (used != position.size() || n < 1)
      throw std::invalid_argument("--item takes the item's position in the queue, from 1");
    // n is at least 1 here, so the cast cannot wrap. With 3 items, position 3 reads index 2 and
    // position 4 throws.
    if (static_cast<std::size_t>(n) > items.size())
      throw std::invalid_argument("the queue has " + std::to_string(items.size()) +
                                  " items; there is no item " + position);
    return items[static_cast<std::size_t>(n - 1)];
  }
  if (!key.empty()) {
    for (const auto& item : items)
      if (engine::workItemKey(item) == key) return item;
    throw std::invalid_argument("no queue item has the key " + key);
  }
  throw std::invalid_argument("name the queue item with --item N or --item-key KEY");
}

exports::AppealContext appealContextOf(const ExportContext& c) {
  return exports::appealContext(c.scope, selectedItem(c), c.workspace.name, c.workspace.tin);
}

}  // namespace

ExportOutput monthlyReportExport(const ExportContext& c) {
  return {exports::monthlyReportFileName(c.masked, c.utcDate),
          exports::buildMonthlyReport(c.workspace.name, c.workspace.tin, c.scope, c.analysis,
                                      c.workspace.items, c.redactor, c.utcDate)};
}

ExportOutput appealPdfExport(const ExportContext& c) {
  const exports::AppealContext context = appealContextOf(c);
  std::string bytes = exports::appealLetterPdf(context, c.redactor, c.utcDate);
  return {exports::appealLetterFileName(context.item, c.redactor, "pdf"), std::move(bytes)};
}

ExportOutput appealDocxExport(const ExportContext& c) {
  const exports::AppealContext context = appealContextOf(c);
  std::string bytes = writeZip(exports::appealLetterDocxParts(context, c.redactor, c.utcDate),
                               kDocxZipLevel, c.now);
  return {exports::appealLetterFileName(context.item, c.redactor, "docx"), std::move(bytes)};
}

// --claim takes a remitted claim's id or its patient control number (the
// first claim in scope with it).
ExportOutput claimExtractExport(const ExportContext& c) {
  const std::string wanted = option(c, "--claim");
  if (wanted.empty())
    throw std::invalid_argument("name the claim with --claim ID (its id or its PCN)");
  const readers::Payment* byPcnPayment = nullptr;
  const readers::RemitClaim* byPcn = nullptr;
  for (const privacy::ScopedRemit& scoped : c.scope.remits)
    for (std::size_t p : scoped.payments) {
      // The scope holds indexes into the file's payments, so a payment outside the scope is not
      // searched.
      const readers::Payment& payment = scoped.file->payments[p];
      for (const readers::RemitClaim& claim : payment.claims) {
        if (claim.id == wanted) {
          return {exports::claimExtractFileName(claim, c.redactor),
                  exports::claimExtractPdf(payment, claim, c.redactor, c.utcDate)};
        }
        // A PCN match is only remembered, because a later claim may still have the wanted text as
        // its id, and an id match wins wherever it stands. The first PCN match is kept.
        if (!byPcn && claim.pcn == wanted) {
          byPcn = &claim;
          byPcnPayment = &payment;
        }
      }
    }
  if (!byPcn) throw std::invalid_argument("no remitted claim in scope has the id or PCN " + wanted);
  return {exports::claimExtractFileName(*byPcn, c.redactor),
          exports::claimExtractPdf(*byPcnPayment, *byPcn, c.redactor, c.utcDate)};
}

}  // namespace quorvial::cli
