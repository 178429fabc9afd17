// quorvial-core tieout [--today YYYY-MM-DD] [--csv OUT] [--iif OUT]
//                      --statement FILE [--statement FILE]... FILE...
// reads the bank statements and the 835 files and prints the deposits and
// the tie-out of every payment as JSON; --csv and --iif also write the
// deposit CSV and the IIF file of the payments. Files that are not 835s are
// reported on standard error and left out.
#include <fstream>
#include <iostream>

#include "core/bank/exports.hpp"
#include "core/bank/json.hpp"
#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/readers/remit.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/inputs.hpp"
#include "tools/cli/loading.hpp"

namespace {

namespace bank = quorvial::bank;
namespace readers = quorvial::readers;
namespace cli = quorvial::cli;

constexpr const char* kUsage =
    "tieout [--today YYYY-MM-DD] [--csv OUT] [--iif OUT] --statement FILE [--statement FILE]... "
    "FILE...";

bool writeOut(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "quorvial-core: cannot write " << path << "\n";
    return false;
  }
  return true;
}

int tieoutCommand(const std::vector<std::string>& args) {
  std::string today, csvPath, iifPath;
  std::vector<std::string> statements, paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--today" || a == "--csv" || a == "--iif" || a == "--statement";
    if (takesValue && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--today") today = value;
      if (a == "--csv") csvPath = value;
      if (a == "--iif") iifPath = value;
      if (a == "--statement") statements.push_back(value);
    } else if (takesValue || a.rfind("--", 0) == 0) {
      paths.clear();
      break;
    } else {
      paths.push_back(a);
    }
  }
  if (statements.empty() || paths.empty() || (!today.empty() && !cli::isIsoDate(today))) {
    std::cerr << "usage: quorvial-core " << kUsage << "\n";
    return 2;
  }
  if (today.empty()) today = cli::todayUtc();

  // Statements are read as the page reads them: UTF-16 by its byte-order
  // mark, else lenient UTF-8, one list in the order given.
  std::vector<bank::BankDeposit> deposits;
  for (const auto& path : statements) {
    std::vector<std::string> notes;
    auto read = bank::parseBankStatement(readers::decodeCsvText(cli::readFile(path)),
                                         cli::baseName(path), notes);
    for (const std::string& note : notes) std::cerr << cli::baseName(path) << ": " << note << "\n";
    if (read.empty()) std::cerr << cli::baseName(path) << ": no credit or deposit rows\n";
    for (auto& d : read) deposits.push_back(std::move(d));
  }

  std::vector<readers::RemitFile> remits;
  cli::readInputs(paths, [&](const std::string& name, readers::ReadRecord& record) {
    if (record.type == readers::ReadRecord::Type::remit)
      remits.push_back(std::move(*record.remit));
    else if (record.type == readers::ReadRecord::Type::error &&
             record.message != readers::kNotRecognizedMessage)
      std::cerr << name << ": " << record.message << "\n";
    else
      std::cerr << name << ": not an 835 remittance; left out\n";
  });
  std::vector<const readers::RemitFile*> files;
  for (const auto& f : remits) files.push_back(&f);

  if (!csvPath.empty() && !writeOut(csvPath, bank::buildDepositCsv(files))) return 1;
  if (!iifPath.empty() && !writeOut(iifPath, bank::buildIif(files))) return 1;

  nlohmann::json out = bank::tieOutJson(bank::matchDeposits(files, deposits), deposits);
  out["exportNames"] = {{"csv", "quorvial_qbo_deposits_" + today + ".csv"},
                        {"iif", "quorvial_quickbooks_" + today + ".iif"}};
  std::cout << readers::dumpJson(out) << "\n";
  return 0;
}

const cli::Register registration("tieout", kUsage, tieoutCommand);

}  // namespace
