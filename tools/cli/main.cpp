#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tools/cli/commands.hpp"

namespace quorvial::cli {

std::map<std::string, CommandInfo>& commands() {
  static std::map<std::string, CommandInfo> table;
  return table;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string todayUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

}  // namespace quorvial::cli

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
  args.erase(args.begin());
  try {
    return command.run(args);
  } catch (const std::exception& e) {
    std::cerr << "quorvial-core: " << e.what() << "\n";
    return 1;
  }
}
