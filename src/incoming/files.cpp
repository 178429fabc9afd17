#include "src/incoming/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "core/text/unicode.hpp"

namespace quorvial::incoming {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool has_nul(const std::string& s) {
  return s.find('\0') != std::string::npos;
}

// Written a piece at a time, so a write asked to stop stops soon.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

std::optional<std::string> write_all(int fd, std::string_view bytes,
                                     const std::function<bool()>& abandoned = {}) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (abandoned && abandoned()) return std::string(kWriteAbandoned);
    ssize_t n = ::write(fd, bytes.data() + done, std::min(kWritePiece, bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<std::string> write_in_place(const std::string& path, std::string_view bytes) {
  Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
  if (out.fd < 0) return os_error_text(errno);
  if (auto err = write_all(out.fd, bytes)) return err;
  int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) return os_error_text(errno);
  return std::nullopt;
}

// Whether this process may write the existing file. Root passes every
// permission check, so for root a file without any write bit counts as
// protected, as it does for the user's editors.
bool may_write(const std::string& path, const struct stat& st) {
  if (::access(path.c_str(), W_OK) != 0) return false;
  return ::geteuid() != 0 || (st.st_mode & 0222) != 0;
}

}  // namespace

std::string os_error_text(int error) {
  return std::generic_category().message(error);
}

std::string path_text(std::string_view native) {
  std::string out;
  out.reserve(native.size());
  for (std::size_t pos = 0; pos < native.size();)
    text::appendUtf8(out, text::decodeAt(native, pos));
  return out;
}

std::string final_component(const std::string& path) {
  std::size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return "file";
  std::size_t slash = path.rfind('/', last);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(start, last + 1 - start);
  if (name == "." || name == "..") return "file";
  return name;
}

std::optional<std::string> canonical_path(const std::string& path) {
  if (path.empty() || has_nul(path)) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return !path.empty() && !has_nul(path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return !path.empty() && !has_nul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::string> read_regular_file(const std::string& path, std::uint64_t limit,
                                      const std::function<bool()>& stop) {
  if (has_nul(path)) return Failure{os_error_text(ENOENT)};
  Fd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.fd < 0) return Failure{os_error_text(errno)};
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return Failure{os_error_text(errno)};
  if (!S_ISREG(st.st_mode)) return Failure{"not a regular file"};
  const std::string too_large = "file is larger than 200 MiB";
  if (static_cast<std::uint64_t>(st.st_size) > limit) return Failure{too_large};

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (std::size_t pieces = 0;; ++pieces) {
    // Asked now and then, so a large file on a slow mount never holds up
    // the program's close for long.
    if (stop && pieces % 16 == 0 && stop()) return Failure{kReadAbandoned};
    ssize_t n = ::read(in.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{os_error_text(errno)};
    }
    if (n == 0) break;
    // The file may have grown since it was measured; never hold more than
    // the limit in memory.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return Failure{too_large};
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::optional<std::string> write_file(const std::string& path, std::string_view bytes,
                                      const std::function<bool()>& abandoned) {
  if (path.empty() || has_nul(path)) return os_error_text(ENOENT);
  // Write beside the target and rename over it, so that a full disk or a
  // failed write leaves the existing file as it was. Writing through a link
  // replaces the link's target, as writing into the file itself would.
  std::string target = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    auto resolved = canonical_path(path);
    if (!resolved) return write_in_place(path, bytes);
    target = *resolved;
    exists = ::stat(target.c_str(), &st) == 0;
  }
  if (exists && !S_ISREG(st.st_mode)) return write_in_place(target, bytes);
  // A protected file is refused outright: renaming over it would replace it.
  if (exists && !may_write(target, st)) return os_error_text(EACCES);

  static std::atomic<unsigned> counter{0};
  std::string folder = target.substr(0, target.rfind('/') + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = folder + "." + final_component(target) + ".part-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  // A folder we may not create files in can still hold a file we may write.
  if (fd < 0) return write_in_place(target, bytes);

  Fd out(fd);
  auto fail = [&](int error) {
    ::unlink(temp.c_str());
    return os_error_text(error);
  };
  if (auto err = write_all(out.fd, bytes, abandoned)) {
    ::unlink(temp.c_str());
    return err;
  }
  if (exists) {
    // The owner first: changing it may clear the set-id bits the mode restores.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(out.fd, st.st_uid, st.st_gid) != 0) {
      // Another user's file that we may write: writing into it keeps its
      // owner, which a rename would not. The bytes were written once
      // already, so the disk had room for them.
      ::unlink(temp.c_str());
      return write_in_place(target, bytes);
    }
    (void)::fchmod(out.fd, st.st_mode & 07777);
  }
  if (abandoned && abandoned()) {
    ::unlink(temp.c_str());
    return std::string(kWriteAbandoned);
  }
  if (::fsync(out.fd) != 0) return fail(errno);
  out.fd = -1;
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  return std::nullopt;
}

}  // namespace quorvial::incoming
