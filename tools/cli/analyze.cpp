// quorvial-core analyze [--today YYYY-MM-DD] [--settings FILE] FILE...: reads
// the files as the page reads a drop of them and prints the analysis of all
// of them together (every loaded file in scope, claim CSV exports mapped
// automatically).
#include <iostream>

#include "core/engine/analysis.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/loading.hpp"

namespace {

namespace readers = quorvial::readers;
namespace engine = quorvial::engine;
namespace cli = quorvial::cli;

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
  if (paths.empty() || (!today.empty() && !cli::isIsoDate(today))) {
    std::cerr << "usage: quorvial-core analyze [--today YYYY-MM-DD] [--settings FILE] FILE...\n";
    return 2;
  }
  if (today.empty()) today = cli::todayUtc();
  engine::AnalysisOptions options;
  try {
    options = cli::readAnalysisOptions(settingsPath, today);
  } catch (const std::invalid_argument& e) {
    std::cerr << "quorvial-core: " << e.what() << "\n";
    return 2;
  }

  cli::Loaded loaded = cli::loadFiles(paths);
  for (const auto& f : loaded.acks) options.acks.push_back(&f);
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
