#include "tools/cli/commands.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvial::cli {

std::map<std::string, CommandInfo>& commands() {
  static std::map<std::string, CommandInfo> table;
  return table;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
  // Read into one buffer of the file's size: a stream's buffer grows by
  // doubling and is then copied out, three times a large file at its peak.
  std::string bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Whatever is there beyond the size first seen (a file still growing, or
  // one whose size cannot be asked, such as a pipe).
  in.clear();
  std::ostringstream rest;
  rest << in.rdbuf();
  bytes += rest.str();
  if (in.bad()) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
  return bytes;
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
