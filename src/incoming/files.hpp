#pragma once
// File-system helpers shared by the queue, the folder scan, the watched folder
// and the export write. On this platform "a file" is a regular file only:
// opening a FIFO or a device could block a thread for good, so every open
// uses O_NONBLOCK and the type is checked on the open descriptor.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvial::incoming {

// The largest file the page may receive: 200 MiB.
inline constexpr std::uint64_t kMaxFileBytes = 209'715'200;

struct Failure {
  std::string message;
};
template <class T>
using Result = std::variant<T, Failure>;

// The operating system's text for an errno value ("No such file or directory").
std::string os_error_text(int error);

// A native path as text: bytes that are not UTF-8 become U+FFFD.
std::string path_text(std::string_view native);

// The final component of a path, or "file" when there is none.
std::string final_component(const std::string& path);

// The absolute path with links, "." and ".." resolved; nullopt on failure.
std::optional<std::string> canonical_path(const std::string& path);

// `name` joined to `folder` with exactly one separator.
std::string join_path(const std::string& folder, const std::string& name);

// True when the path (links followed) names a regular file, or a directory.
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

// What read_regular_file answers when it was told to stop part way.
inline constexpr const char* kReadAbandoned = "the program closed before the file was read";

// The whole content of a regular file of at most `limit` bytes. Errors are the
// operating system's text, "not a regular file", or "file is larger than
// 200 MiB" (also when it grows past the limit while being read). When `stop`
// answers true between two pieces, the read ends with kReadAbandoned.
Result<std::string> read_regular_file(const std::string& path, std::uint64_t limit,
                                      const std::function<bool()>& stop = {});

// What write_file answers when it was told to stop part way.
inline constexpr const char* kWriteAbandoned = "the program closed before the file was written";

// Replaces the file at `path` with `bytes` (creating it when missing).
// Returns the operating system's text on failure. An existing file the
// user may not write is refused, never replaced; a replaced file keeps its
// permissions and its owner. The bytes go to a ".part" file beside the
// target first; when `abandoned` answers true between two pieces, that
// file is removed and the target is left as it was.
std::optional<std::string> write_file(const std::string& path, std::string_view bytes,
                                      const std::function<bool()>& abandoned = {});

}  // namespace quorvial::incoming
