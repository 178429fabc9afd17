#include "core/readers/remit.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "tools/cli/commands.hpp"

namespace {

// Prints the RemitFile JSON of one 835 file, or {"error": message}.
int remitCommand(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "usage: quorvial-core parse835 FILE [FILE-ID]\n";
    return 2;
  }
  std::string text = quorvial::cli::readFile(args[0]);
  quorvial::readers::Parse835Options options{args.size() > 1 ? args[1] : "r1",
                                             static_cast<std::int64_t>(text.size())};
  try {
    std::cout << quorvial::readers::remitFileJson(
                     quorvial::readers::parse835(text, args[0], options))
              << "\n";
    return 0;
  } catch (const quorvial::readers::X12FatalError& e) {
    std::cout << R"({"error":)" << nlohmann::json(e.what()).dump() << "}\n";
    return 1;
  }
}

const quorvial::cli::Register registration("parse835", "parse835 FILE [FILE-ID]", remitCommand);

}  // namespace
