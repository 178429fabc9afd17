#pragma once
// Each subcommand of quorvial-core registers itself here so that new ones
// are added in a file of their own.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvial::cli {

using Command = std::function<int(const std::vector<std::string>& args)>;

struct CommandInfo {
  std::string usage;
  Command run;
};

std::map<std::string, CommandInfo>& commands();

struct Register {
  Register(const std::string& name, std::string usage, Command run) {
    commands()[name] = CommandInfo{std::move(usage), std::move(run)};
  }
};

// Reads a whole file; throws std::runtime_error with a readable message.
std::string readFile(const std::string& path);

// Today's date in UTC as YYYY-MM-DD (the tools may read the clock; the core never does).
std::string todayUtc();

}  // namespace quorvial::cli
