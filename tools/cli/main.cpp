/*
 * Runs the registered command named by the first argument and returns its exit code. A missing or
 * unknown name gives 2, an escaped std::exception 1.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/cli/commands.hpp"

int main(int argc, char** argv) {
  using quorvial::cli::commands;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || commands().count(args[0]) == 0) {
    std::cerr << "usage:\n";
    for (const auto& [name, info] : commands())
      std::cerr << "  quorvial-core " << info.usage << "\n";
    return 2;
  }
  const auto& command = commands().at(args[0]);
  // The command sees only its own arguments, without its name.
  args.erase(args.begin());
  try {
    return command.run(args);
  } catch (const std::exception& e) {
    std::cerr << "quorvial-core: " << e.what() << "\n";
    return 1;
  }
}
