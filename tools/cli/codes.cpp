/*
 * Prints the core's code tables as JSON; the subcommand registers itself during static
 * initialisation, and any argument gives the usage line and status 2.
 */
#include <iostream>

#include "core/codes/json.hpp"
#include "core/readers/json.hpp"
#include "tools/cli/commands.hpp"

namespace {

int codesCommand(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "usage: quorvial-core codes\n";
    return 2;
  }
  std::cout << quorvial::readers::dumpJson(quorvial::codes::codeTablesJson()) << "\n";
  return 0;
}

const quorvial::cli::Register registration("codes", "codes", codesCommand);

}  // namespace
