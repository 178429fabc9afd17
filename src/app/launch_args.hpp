#pragma once
// The command-line filter: which arguments name files to open.
#include <string>
#include <vector>

namespace quorvial::app {

// The arguments after the first `skip` that name existing regular files
// (links followed), in command-line order and as written. An argument
// starting with "-" is dropped whatever follows. Relative paths are taken
// against the process's directory, or against `cwd` when one is given (a
// second launch hands over its own); with `cwd`, kept relative arguments are
// returned joined to it so they keep naming the same file.
std::vector<std::string> launch_file_args(const std::vector<std::string>& args,
                                          std::size_t skip = 1, const std::string& cwd = "");

}  // namespace quorvial::app
