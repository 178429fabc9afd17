// quorvial-core export KIND [--today D] [--now ISO] [--settings FILE] [--mask]
// [kind options] -o OUT FILE...: reads the files as the page reads a drop of
// them, analyses all of them together and writes one export as the page
// would save it. OUT is the file to write, or a folder to write it into
// under the name the page would give it. Each kind is one row of the table
// below. The settings file holds the analysis settings and, under
// "workspace", the active workspace in its stored form (its name, TIN and
// item decisions, which the documents read; the TIN scopes the files).
#include "tools/cli/export.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

#include "core/engine/layouts.hpp"
#include "core/exports/csv.hpp"
#include "core/exports/deadlines.hpp"
#include "core/exports/names.hpp"
#include "core/exports/workbook.hpp"
#include "core/privacy/redactor.hpp"
#include "core/readers/json.hpp"
#include "core/resident/resident.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/export_documents.hpp"
#include "tools/cli/loading.hpp"
#include "tools/cli/zip_writer.hpp"

namespace {

namespace engine = quorvial::engine;
namespace exports = quorvial::exports;
namespace privacy = quorvial::privacy;
namespace cli = quorvial::cli;
namespace resident = quorvial::resident;
using cli::ExportContext;
using cli::ExportOutput;

struct ExportKind {
  const char* name;
  std::vector<std::string> options;  // "--x" options taking a value
  const char* usage;                 // the kind's options as the usage line shows them
  ExportOutput (*run)(const ExportContext&);
};

// Workbooks are deflated at level 6, as the page's zip library writes them.
constexpr int kZipLevel = 6;

ExportOutput workbookExport(const ExportContext& c) {
  return {exports::workbookFileName(c.masked, c.utcDate),
          cli::writeZip(exports::buildWorkbook(c.scope, c.analysis, c.redactor, c.now), kZipLevel,
                        c.now)};
}

ExportOutput linesCsvExport(const ExportContext& c) {
  return {exports::linesCsvFileName(c.masked, c.utcDate),
          exports::buildLinesCsv(c.scope, c.analysis, c.redactor)};
}

// A preset by its id or name, else a file holding one layout as JSON.
engine::ExportLayout resolveLayout(const std::string& wanted) {
  for (engine::ExportLayout& preset : engine::presetLayouts())
    if (preset.id == wanted || preset.name == wanted) return preset;
  std::error_code error;
  if (!std::filesystem::is_regular_file(wanted, error))
    throw std::invalid_argument("no preset layout and no layout file named " + wanted);
  const nlohmann::json stored = nlohmann::json::parse(cli::readFile(wanted), nullptr, false);
  std::optional<engine::ExportLayout> layout = engine::exportLayoutFromJson(stored);
  if (!layout)
    throw std::invalid_argument(
        wanted + " is not a layout (an object with a target of lines, claims or queue)");
  return *layout;
}

ExportOutput layoutCsvExport(const ExportContext& c) {
  const engine::ExportLayout layout = resolveLayout(c.options.at("--layout"));
  return {exports::layoutCsvFileName(layout.name, c.masked, c.utcDate),
          exports::buildLayoutCsv(layout, c.scope, c.analysis, c.redactor)};
}

ExportOutput calendarExport(const ExportContext& c) {
  return {exports::deadlinesFileName(c.utcDate),
          exports::buildDeadlinesIcs(c.analysis.items, c.workspace.items, c.redactor, c.now)};
}

ExportOutput rawExport(const ExportContext& c) {
  return {privacy::rawX12ExportName(c.masked, c.utcDate),
          privacy::rawX12Export(c.scope, c.redactor)};
}

const ExportKind exportKinds[] = {
    {"workbook", {}, "", workbookExport},
    {"lines-csv", {}, "", linesCsvExport},
    {"layout-csv", {"--layout"}, " --layout NAME|FILE", layoutCsvExport},
    {"calendar", {}, "", calendarExport},
    {"raw", {}, "", rawExport},
    {"monthly-report", {}, "", cli::monthlyReportExport},
    {"appeal-pdf", {"--item", "--item-key"}, " --item N | --item-key KEY", cli::appealPdfExport},
    {"appeal-docx", {"--item", "--item-key"}, " --item N | --item-key KEY", cli::appealDocxExport},
    {"claim-extract", {"--claim"}, " --claim ID|PCN", cli::claimExtractExport},
};

std::string usage() {
  std::string text =
      "export KIND [--today YYYY-MM-DD] [--now ISO] [--settings FILE] [--mask] -o OUT FILE...";
  for (const ExportKind& kind : exportKinds)
    text += std::string("\n      ") + kind.name + kind.usage;
  return text;
}

bool isDigits(const std::string& s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = at; i < at + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "2026-03-01T14:05:09Z" or with a fraction of a second: the same moment
// with milliseconds; empty when the text is no such moment.
std::string normaliseNow(const std::string& text) {
  if (text.size() < 20 || text.back() != 'Z' || !cli::isIsoDate(text.substr(0, 10)) ||
      text[10] != 'T' || !isDigits(text, 11, 2) || text[13] != ':' || !isDigits(text, 14, 2) ||
      text[16] != ':' || !isDigits(text, 17, 2))
    return {};
  if (std::stoi(text.substr(11, 2)) > 23 || std::stoi(text.substr(14, 2)) > 59 ||
      std::stoi(text.substr(17, 2)) > 59)
    return {};
  std::string fraction = "000";
  if (text.size() > 20) {
    if (text[19] != '.' || text.size() < 22 || !isDigits(text, 20, text.size() - 21)) return {};
    fraction = (text.substr(20, text.size() - 21) + "00").substr(0, 3);
  } else if (text[19] != 'Z') {
    return {};
  }
  return text.substr(0, 19) + "." + fraction + "Z";
}

std::string nowUtc() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

// Written beside the target first, so a failed write leaves an existing file as it was.
void writeOutput(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path partial = path;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      const std::string reason = std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw std::runtime_error("Cannot write " + path.string() + ": " + reason);
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    const std::string reason = error.message();
    std::filesystem::remove(partial, error);
    throw std::runtime_error("Cannot write " + path.string() + ": " + reason);
  }
}

int fail(const std::string& message) {
  std::cerr << "quorvial-core: " << message << "\nusage: quorvial-core " << usage() << "\n";
  return 2;
}

int exportCommand(const std::vector<std::string>& args) {
  if (args.empty()) return fail("no export kind given");
  const ExportKind* kind = nullptr;
  for (const ExportKind& k : exportKinds)
    if (args[0] == k.name) kind = &k;
  if (kind == nullptr) return fail("unknown export kind " + args[0]);

  std::string today, now, settingsPath, out;
  bool masked = false;
  std::map<std::string, std::string> options;
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool kindOption =
        std::find(kind->options.begin(), kind->options.end(), arg) != kind->options.end();
    if (arg == "--mask") {
      masked = true;
    } else if (arg == "--today" || arg == "--now" || arg == "--settings" || arg == "-o" ||
               kindOption) {
      if (i + 1 >= args.size()) return fail(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--today")
        today = value;
      else if (arg == "--now")
        now = value;
      else if (arg == "--settings")
        settingsPath = value;
      else if (arg == "-o")
        out = value;
      else
        options[arg] = value;
    } else if (arg.rfind("--", 0) == 0) {
      return fail("unknown option " + arg + " for " + kind->name);
    } else {
      paths.push_back(arg);
    }
  }
  // A kind with options needs one of them (an appeal letter names its item
  // by position or by key).
  if (!kind->options.empty() && options.empty()) {
    std::string names;
    for (const std::string& option : kind->options) names += (names.empty() ? "" : " or ") + option;
    return fail(std::string(kind->name) + " needs " + names);
  }
  if (out.empty()) return fail("no output given (-o OUT)");
  if (paths.empty()) return fail("no input files given");
  if (!today.empty() && !cli::isIsoDate(today))
    return fail("--today must be a date such as 2026-12-16");
  if (!now.empty()) {
    now = normaliseNow(now);
    if (now.empty()) return fail("--now must be a UTC moment such as 2026-12-16T09:30:00Z");
  }
  // One given moment fixes the other, so a run with either is repeatable.
  if (now.empty()) now = today.empty() ? nowUtc() : today + "T00:00:00.000Z";
  if (today.empty()) today = now.substr(0, 10);

  engine::AnalysisOptions analysisOptions;
  try {
    analysisOptions = cli::readAnalysisOptions(settingsPath, today);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  }

  engine::Workspace workspace;
  try {
    workspace = cli::readWorkspace(settingsPath);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  }

  cli::Loaded loaded = cli::loadFiles(paths);
  resident::ResidentStore store;
  std::vector<int> remits, subs, acks;
  for (auto& f : loaded.remits) remits.push_back(store.addRemit(std::move(f)));
  for (auto& f : loaded.submissions) subs.push_back(store.addSubmission(std::move(f)));
  for (auto& f : loaded.acks) acks.push_back(store.addAck(std::move(f)));
  const int scope = store.makeScope(remits, subs, workspace.tin, {});
  const engine::AnalysisResult& analysis = store.analyzeScope(scope, analysisOptions, acks);
  privacy::Redactor& redactor = store.redactor(store.newRedactor(masked));
  redactor.seed(store.scope(scope));

  const ExportContext context{store.scope(scope), analysis, redactor,  store,  today, now,
                              now.substr(0, 10),  masked,   workspace, options};
  ExportOutput output;
  try {
    output = kind->run(context);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  }
  std::error_code error;
  std::filesystem::path target(out);
  if (std::filesystem::is_directory(target, error)) target /= output.fileName;
  writeOutput(target, output.bytes);
  std::cout << target.string() << "\n";
  return 0;
}

const cli::Register registration("export", usage(), exportCommand);

}  // namespace
