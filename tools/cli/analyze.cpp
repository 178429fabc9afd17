// quorvial-core analyze [--today YYYY-MM-DD] [--settings FILE] FILE...: reads
// the files as the page reads a drop of them and prints the analysis of all
// of them together (every loaded file in scope, claim CSV exports mapped
// automatically).
#include <iostream>

#include "core/engine/analysis.hpp"
#include "core/engine/json_read.hpp"
#include "core/readers/csv_import.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/readers/sniff.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/inputs.hpp"

namespace {

namespace readers = quorvial::readers;
namespace engine = quorvial::engine;
namespace cli = quorvial::cli;

struct Loaded {
  std::vector<readers::RemitFile> remits;
  std::vector<readers::SubmissionFile> submissions;
  std::vector<readers::AckFile> acks;
};

bool isIsoDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  return readers::isCalendarDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)),
                                 std::stoi(s.substr(8, 2)));
}

// One file read the way the page's reader reads it (the same sniffing and
// file-id numbering); files it cannot use are reported on standard error.
void load(const cli::ZipMember& file, std::int64_t& counter, Loaded& out) {
  try {
    const std::string text = readers::decodeText(file.bytes);
    const std::string_view type = readers::sniffFileType(text);
    if (type == "835") {
      out.remits.push_back(readers::parse835(
          text, file.name,
          {"r" + std::to_string(++counter), static_cast<std::int64_t>(file.bytes.size())}));
    } else if (type == "837") {
      out.submissions.push_back(
          readers::parse837(text, file.name, {"s" + std::to_string(++counter)}));
    } else if (type == "ack") {
      out.acks.push_back(readers::parseAck(text, file.name, {"a" + std::to_string(++counter)}));
    } else if (type == "csv") {
      readers::CsvRows rows = readers::parseCsv(readers::decodeUtf8Lenient(file.bytes));
      if (rows.empty()) return;
      readers::ColumnMapping mapping = readers::autoMapColumns(rows.front());
      for (const auto& field : readers::csvClaimFields)
        if (field.required && mapping.find(field.key) == mapping.end()) {
          std::cerr << file.name << ": no column found for \"" << field.label
                    << "\"; file left out\n";
          return;
        }
      out.submissions.push_back(readers::buildCsvClaims(
          rows, mapping, file.name, "csv" + std::to_string(out.submissions.size() + 1)));
    } else {
      std::cerr << file.name << ": " << readers::kNotRecognizedMessage << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << file.name << ": " << e.what() << "\n";
  }
}

int analyzeCommand(const std::vector<std::string>& args) {
  std::string today;
  std::string settingsPath;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--today" || args[i] == "--settings") && i + 1 < args.size()) {
      (args[i] == "--today" ? today : settingsPath) = args[i + 1];
      ++i;
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty() || (!today.empty() && !isIsoDate(today))) {
    std::cerr << "usage: quorvial-core analyze [--today YYYY-MM-DD] [--settings FILE] FILE...\n";
    return 2;
  }
  nlohmann::json settings = nlohmann::json::object();
  if (!settingsPath.empty()) {
    settings = nlohmann::json::parse(cli::readFile(settingsPath), nullptr, false);
    if (!settings.is_object()) {
      std::cerr << "quorvial-core: " << settingsPath
                << " is not a JSON object of analysis settings\n";
      return 2;
    }
  }
  if (today.empty()) today = cli::todayUtc();
  settings["today"] = today;
  engine::AnalysisOptions options = engine::analysisOptionsFromJson(settings);

  cli::Inputs inputs = cli::expandInputs(paths);
  for (const auto& [name, reason] : inputs.archiveErrors)
    std::cerr << name << ": " << readers::kZipFailedPrefix << reason << "\n";
  const auto& files = inputs.files;
  Loaded loaded;
  std::int64_t counter = 0;
  for (const auto& file : files) {
    if (file.error.empty())
      load(file, counter, loaded);
    else
      std::cerr << file.name << ": " << readers::kZipFailedPrefix << file.error << "\n";
  }
  if (inputs.beyond > 0)
    std::cerr << inputs.beyond << " more files: " << readers::kCapMessage << "\n";

  options.acks = std::move(loaded.acks);
  std::vector<const readers::RemitFile*> remits;
  for (const auto& f : loaded.remits) remits.push_back(&f);
  std::vector<const readers::SubmissionFile*> subs;
  for (const auto& f : loaded.submissions) subs.push_back(&f);
  std::cout << engine::analysisResultJson(engine::analyzeRemits(remits, subs, options)) << "\n";
  return 0;
}

const cli::Register registration("analyze",
                                 "analyze [--today YYYY-MM-DD] [--settings FILE] FILE...",
                                 analyzeCommand);

}  // namespace
