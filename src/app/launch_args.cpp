#include "src/app/launch_args.hpp"

#include <sys/stat.h>

namespace quorvial::app {

std::vector<std::string> launch_file_args(const std::vector<std::string>& args, std::size_t skip,
                                          const std::string& cwd) {
  std::vector<std::string> kept;
  for (std::size_t i = skip; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.empty() && arg.front() == '-') continue;
    std::string path = arg;
    if (!cwd.empty() && (path.empty() || path.front() != '/')) {
      path = cwd + (cwd.back() == '/' ? "" : "/") + arg;
    }
    if (path.empty()) continue;
    struct stat info {};
    // stat follows links; a FIFO, a device or a folder is not a file to open.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) kept.push_back(path);
  }
  return kept;
}

}  // namespace quorvial::app
