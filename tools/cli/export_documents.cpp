#include "tools/cli/export_documents.hpp"

#include "core/exports/appeal_letter.hpp"
#include "core/exports/claim_extract.hpp"
#include "core/exports/monthly_report.hpp"
#include "tools/cli/zip_writer.hpp"

namespace quorvial::cli {

namespace {

std::string option(const ExportInputs& in, const std::string& name) {
  auto found = in.options.find(name);
  return found == in.options.end() ? std::string() : found->second;
}

// The queue item of --item N (its position in the queue, from 1) or
// --item-key KEY.
const engine::WorkItem& selectedItem(const ExportInputs& in) {
  const auto& items = in.analysis->items;
  const std::string position = option(in, "--item");
  const std::string key = option(in, "--item-key");
  if (!position.empty()) {
    std::size_t used = 0;
    long long n = 0;
    try {
      n = std::stoll(position, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != position.size() || n < 1)
      throw ExportUsageError("--item takes the item's position in the queue, from 1");
    if (static_cast<std::size_t>(n) > items.size())
      throw ExportUsageError("the queue has " + std::to_string(items.size()) +
                             " items; there is no item " + position);
    return items[static_cast<std::size_t>(n - 1)];
  }
  if (!key.empty()) {
    for (const auto& item : items)
      if (engine::workItemKey(item) == key) return item;
    throw ExportUsageError("no queue item has the key " + key);
  }
  throw ExportUsageError("name the queue item with --item N or --item-key KEY");
}

exports::AppealContext appealContextOf(const ExportInputs& in) {
  return exports::appealContext(in.scoped(), selectedItem(in), in.workspace.name, in.workspace.tin);
}

}  // namespace

ExportFile exportMonthlyReport(ExportInputs& in) {
  return {exports::monthlyReportFileName(in.today, in.redactor->enabled()),
          exports::buildMonthlyReport(in.workspace.name, in.workspace.tin, in.scoped(),
                                      *in.analysis, in.workspace.items, *in.redactor, in.today)};
}

ExportFile exportAppealPdf(ExportInputs& in) {
  const exports::AppealContext context = appealContextOf(in);
  std::string bytes = exports::appealLetterPdf(context, *in.redactor, in.today);
  return {exports::appealLetterFileName(context.item, *in.redactor, "pdf"), std::move(bytes)};
}

ExportFile exportAppealDocx(ExportInputs& in) {
  const exports::AppealContext context = appealContextOf(in);
  std::string bytes = writeZip(exports::appealLetterDocxParts(context, *in.redactor, in.today));
  return {exports::appealLetterFileName(context.item, *in.redactor, "docx"), std::move(bytes)};
}

// --claim takes a remitted claim's id or its patient control number (the
// first claim in scope with it).
ExportFile exportClaimExtract(ExportInputs& in) {
  const std::string wanted = option(in, "--claim");
  if (wanted.empty()) throw ExportUsageError("name the claim with --claim ID (its id or its PCN)");
  const readers::Payment* byPcnPayment = nullptr;
  const readers::RemitClaim* byPcn = nullptr;
  for (const storage::ScopedRemit& scoped : in.scoped().remits)
    for (std::size_t p : scoped.payments) {
      const readers::Payment& payment = scoped.file->payments[p];
      for (const readers::RemitClaim& claim : payment.claims) {
        if (claim.id == wanted) {
          return {exports::claimExtractFileName(claim, *in.redactor),
                  exports::claimExtractPdf(payment, claim, *in.redactor, in.today)};
        }
        if (!byPcn && claim.pcn == wanted) {
          byPcn = &claim;
          byPcnPayment = &payment;
        }
      }
    }
  if (!byPcn) throw ExportUsageError("no remitted claim in scope has the id or PCN " + wanted);
  return {exports::claimExtractFileName(*byPcn, *in.redactor),
          exports::claimExtractPdf(*byPcnPayment, *byPcn, *in.redactor, in.today)};
}

}  // namespace quorvial::cli
