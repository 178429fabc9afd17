// quorvial-core export KIND [--today D] [--now ISO] [--settings FILE] [--mask]
// [kind options] -o OUT FILE...: writes one export of the given files. OUT is
// a file, or a folder that receives the file under the name the page would
// save it as. The settings file holds the analysis settings as for `analyze`
// and, under "workspace", the active workspace in its stored form (name, TIN,
// item decisions); without one the default workspace is used.
#include "tools/cli/export.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/cli/commands.hpp"
#include "tools/cli/export_documents.hpp"
#include "tools/cli/loaded_files.hpp"

namespace quorvial::cli {

namespace {

const std::vector<ExportKind>& exportKinds() {
  static const std::vector<ExportKind> kinds = {
      {"monthly-report", "", {}, exportMonthlyReport},
      {"appeal-pdf", "--item N | --item-key KEY", {"--item", "--item-key"}, exportAppealPdf},
      {"appeal-docx", "--item N | --item-key KEY", {"--item", "--item-key"}, exportAppealDocx},
      {"claim-extract", "--claim ID", {"--claim"}, exportClaimExtract},
  };
  return kinds;
}

std::string usage() {
  std::string text =
      "usage: quorvial-core export KIND [--today YYYY-MM-DD] [--now ISO] [--settings FILE] "
      "[--mask] -o OUT "
      "FILE...\nkinds:\n";
  for (const ExportKind& kind : exportKinds())
    text += "  " + std::string(kind.name) + " " + kind.options + "\n";
  return text;
}

void writeOutput(const std::string& out, const ExportFile& file) {
  std::filesystem::path path(out);
  if (std::filesystem::is_directory(path)) path /= file.name;
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  if (!stream) throw std::runtime_error("Cannot write " + path.string());
  stream.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
  stream.close();
  if (!stream) throw std::runtime_error("Cannot write " + path.string() + " (is the disk full?)");
  std::cout << path.string() << "\n";
}

int exportCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << usage();
    return 2;
  }
  const ExportKind* kind = nullptr;
  for (const ExportKind& k : exportKinds())
    if (args[0] == k.name) kind = &k;
  if (!kind) {
    std::cerr << "quorvial-core: unknown export kind \"" << args[0] << "\"\n" << usage();
    return 2;
  }
  std::string today, now, settingsPath, out;
  bool mask = false;
  std::map<std::string, std::string> options;
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    bool own = false;
    for (const std::string& name : kind->optionNames) own = own || a == name;
    if (a == "--mask") {
      mask = true;
    } else if ((a == "--today" || a == "--now" || a == "--settings" || a == "-o" || own) &&
               hasValue) {
      std::string& target = a == "--today"      ? today
                            : a == "--now"      ? now
                            : a == "--settings" ? settingsPath
                            : a == "-o"         ? out
                                                : options[a];
      target = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << "quorvial-core: unknown or incomplete option " << a << "\n" << usage();
      return 2;
    } else {
      paths.push_back(a);
    }
  }
  if (today.empty() && now.size() >= 10) today = now.substr(0, 10);
  if (out.empty() || paths.empty() || (!today.empty() && !isIsoDate(today))) {
    std::cerr << usage();
    return 2;
  }
  std::optional<nlohmann::json> settings = readSettings(settingsPath);
  if (!settings) {
    std::cerr << "quorvial-core: " << settingsPath
              << " is not a JSON object of analysis settings\n";
    return 2;
  }
  if (today.empty()) today = todayUtc();
  if (now.empty()) now = today + "T00:00:00Z";

  ExportInputs in;
  in.today = today;
  in.now = now;
  in.options = std::move(options);
  nlohmann::json stored = nlohmann::json::object();
  if (const auto found = settings->find("workspace"); found != settings->end())
    stored = {{"v", 2}, {"workspaces", nlohmann::json::array({*found})}};
  in.workspace = engine::normalizePersistedState(stored).workspaces.front();

  (*settings)["today"] = today;
  engine::AnalysisOptions analysisOptions = engine::analysisOptionsFromJson(*settings);
  LoadedFiles loaded = loadFiles(paths);
  std::vector<int> remits, subs, acks;
  for (auto& f : loaded.remits) remits.push_back(in.store.addRemit(std::move(f)));
  for (auto& f : loaded.submissions) subs.push_back(in.store.addSubmission(std::move(f)));
  for (auto& f : loaded.acks) acks.push_back(in.store.addAck(std::move(f)));
  in.scope = in.store.makeScope(remits, subs, in.workspace.tin, {});
  in.analysis = &in.store.analyzeScope(in.scope, std::move(analysisOptions), acks);
  in.redactor = &in.store.redactor(in.store.newRedactor(mask));
  in.redactor->seed(in.scoped());

  try {
    writeOutput(out, kind->run(in));
  } catch (const ExportUsageError& e) {
    std::cerr << "quorvial-core: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

const Register registration(
    "export",
    "export KIND [--today YYYY-MM-DD] [--now ISO] [--settings FILE] [--mask] -o OUT FILE...",
    exportCommand);

}  // namespace

}  // namespace quorvial::cli
