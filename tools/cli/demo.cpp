/*
 * Writes the generated demo files for a given day into a folder, created if needed, and prints
 * each path once its file is written.
 */
#include "core/demo/demo.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/cli/commands.hpp"

namespace {

int demoCommand(const std::vector<std::string>& args) {
  std::string today;
  std::string dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--today" && i + 1 < args.size()) {
      today = args[++i];
    } else if (dir.empty() && args[i].rfind("--", 0) != 0) {
      dir = args[i];
    } else {
      // An unknown option, a second folder or a --today without a value ends up here; clearing
      // `dir` makes the check below print the usage.
      dir.clear();
      break;
    }
  }
  // The core never reads the clock, so the day is always given.
  if (today.empty() || dir.empty()) {
    std::cerr << "usage: quorvial-core demo --today YYYY-MM-DD DIR\n";
    return 2;
  }
  auto files = quorvial::demo::generateDemoFiles(today);
  std::filesystem::create_directories(dir);
  for (const auto& file : files) {
    std::filesystem::path path = std::filesystem::path(dir) / file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.text;
    // Closing flushes the buffer, so a late failure such as a full disk still shows in the check
    // that follows.
    out.close();
    if (!out)
      throw std::runtime_error("Cannot write " + path.string() + ": " + std::strerror(errno));
    std::cout << path.string() << "\n";
  }
  return 0;
}

const quorvial::cli::Register registration("demo", "demo --today YYYY-MM-DD DIR", demoCommand);

}  // namespace
