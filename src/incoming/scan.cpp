/*
 * Walks a folder tree and picks out the files worth importing, using cheap tests first and opening
 * a file only when its name leaves the question open. scan_folder starts collect_files with an
 * empty list, and the recursion passes that one list down, so order and limits hold for the whole
 * tree. Entries that cannot be listed, examined or opened are passed over, and no error reaches
 * the caller.
 */
#include "src/incoming/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/text/unicode.hpp"
#include "src/incoming/files.hpp"

namespace quorvial::incoming {
namespace {

constexpr std::string_view kEdiExtensions[] = {"835", "837", "277", "999", "era", "edi", "x12",
                                               "txt", "dat", "rsp", "ack", "zip", "rmt", "out"};

std::vector<std::string> list_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened counts as empty, so the scan goes on with its siblings.
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

std::string_view file_extension(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::size_t dot = name.rfind('.');
  // "b/remit.835" gives "835"; ".csv" has its dot at position 0 and gives nothing, as does "a.",
  // where the substring starts at the end.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool has_edi_extension(std::string_view path) {
  std::string_view ext = file_extension(path);
  if (ext.empty()) return false;
  std::string lower = text::toLower(ext);
  return std::find(std::begin(kEdiExtensions), std::end(kEdiExtensions), lower) !=
         std::end(kEdiExtensions);
}

bool looks_like_edi(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat then checks the
  // very file that was opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[kSniffBytes];
  ssize_t got = -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do {
      got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  if (got < 0) return false;  // not a regular file, or nothing could be read
  std::string_view head(buffer, static_cast<std::size_t>(got));
  if (head.size() >= 4 && head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return true;
  // Searching the raw bytes finds exactly what a search of their lossy UTF-8
  // decoding finds: the needles are ASCII, and replacing a broken sequence
  // never swallows an ASCII byte.
  for (std::string_view code : {"835", "837", "277", "999"}) {
    for (char separator : {'*', '|', '^'}) {
      std::string needle = std::string("ST") + separator + std::string(code);
      if (head.find(needle) != std::string_view::npos) return true;
    }
  }
  return false;
}

void collect_files(const std::string& folder, int depth, std::vector<std::string>& found,
                   const std::function<bool()>& cancelled) {
  // The list is shared by the whole recursion, so the cap counts files across the tree. Folders at
  // depth 0 to 4 are listed, one at depth 5 is not.
  if (depth > kMaxScanDepth || found.size() >= kMaxScanFiles) return;
  std::vector<std::string> names = list_names(folder);
  // Byte order, not the locale's: "B.835" before "a.835", "10.835" before "9.835".
  std::stable_sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (found.size() >= kMaxScanFiles || (cancelled && cancelled())) return;
    if (name.front() == '.') continue;
    std::string path = join_path(folder, name);
    struct stat st {};
    // lstat looks at the link itself, so a linked folder is not entered and a cycle of links
    // cannot trap the walk.
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) {
      collect_files(path, depth + 1, found, cancelled);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (st.st_size == 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) continue;
    // A CSV name settles the matter without opening the file; for the others the name test runs
    // first and spares a read when it fails.
    if (text::toLower(file_extension(name)) == "csv" ||
        (has_edi_extension(name) && looks_like_edi(path)))
      found.push_back(std::move(path));
  }
}

std::vector<std::string> scan_folder(const std::string& folder,
                                     const std::function<bool()>& cancelled) {
  std::vector<std::string> found;
  collect_files(folder, 0, found, cancelled);
  return found;
}

}  // namespace quorvial::incoming
