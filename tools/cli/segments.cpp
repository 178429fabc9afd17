#include <iostream>

#include "core/readers/json.hpp"
#include "tools/cli/commands.hpp"

namespace {

int segmentsCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: quorvial-core segments FILE\n";
    return 2;
  }
  std::string text = quorvial::cli::readFile(args[0]);
  try {
    auto result = quorvial::readers::splitSegments(text);
    std::cout << quorvial::readers::dumpJson(quorvial::readers::splitResultJson(result)) << "\n";
    return 0;
  } catch (const quorvial::readers::X12FatalError& e) {
    std::cout << quorvial::readers::dumpJson(nlohmann::json{{"error", e.what()}}) << "\n";
    return 1;
  }
}

const quorvial::cli::Register registration("segments", "segments FILE", segmentsCommand);

}  // namespace
