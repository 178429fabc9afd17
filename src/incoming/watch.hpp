#pragma once
// The watched folder: polled every 4 seconds; a file that has finished
// arriving (the same non-zero size on two polls, and a size or time other
// than the one last dealt with) is queued with source "watch".
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/incoming/files.hpp"
#include "src/incoming/guarded.hpp"

namespace quorvial::incoming {

struct AppServices;

inline constexpr const char* kWatchSettingsFileName = "watch-folder.txt";
inline constexpr const char* kAppIdentifier = "com.quorvial.desktop";
inline constexpr std::chrono::seconds kWatchInterval{4};

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // last-write time, nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

struct ListedFile {
  std::string path;
  FileStamp stamp;
};

// Shared for the life of the process. Lock order: known_files before
// pending_sizes; known_files before folder; settings_file before folder. No
// lock of Watch is ever held while the queue is filled.
class Watch {
 public:
  Guarded<std::optional<std::string>> folder;
  Guarded<std::unordered_map<std::string, FileStamp>> known_files;
  Guarded<std::unordered_map<std::string, std::uint64_t>> pending_sizes;
  Guarded<std::optional<std::string>> settings_file;  // full path of "watch-folder.txt"
};

// One entry of the watched folder as the listing shows it (links not
// followed): a regular file with a known extension, or nothing.
std::optional<ListedFile> watch_entry(const std::string& folder, const std::string& name);
// The folder's files with a known extension (no subfolders, no links, no
// files opened), in listing order; empty when it cannot be listed.
std::vector<ListedFile> list_watch_folder(const std::string& folder);

// Replaces the watched folder (none: stop watching). Files already there are
// recorded as dealt with. Rewrites or deletes "watch-folder.txt"; never fails.
void set_watch_folder(Watch& watch, std::optional<std::string> folder);

// One poll: updates the known and pending files and returns the files that
// became stable and look like EDI, in listing order. Holds no lock on return.
std::vector<std::string> watch_poll(Watch& watch);

// The watch thread's body: polls every 4 seconds until app.workers stops.
void watch_loop(AppServices& app);
// The same loop with the wait between polls supplied by the caller; it ends
// when `wait` returns false.
void watch_loop(AppServices& app, const std::function<bool()>& wait);
// Starts watch_loop on a thread of app.workers; failing to start it ends the
// process.
void start_watch_thread(AppServices& app);

// The page commands. watch_get answers the folder as text, or none.
std::optional<std::string> watch_get(Watch& watch);
// none or "": stop watching. Otherwise an absolute path of an existing folder,
// answered in canonical form; anything else fails "Choose an existing folder.".
Result<std::optional<std::string>> watch_set(Watch& watch, const std::optional<std::string>& path);

// This user's folder for the program's settings: $XDG_CONFIG_HOME (or
// ~/.config) joined with "com.quorvial.desktop"; none when neither is known.
std::optional<std::string> roaming_app_data_folder();

// Start-up: records "watch-folder.txt" in `app_data_folder` as the settings
// file (even when nothing is restored) and, when it names an existing folder
// (white space trimmed, not made canonical), watches that folder again.
// Nothing happens when the folder is none.
void restore_watch_folder(Watch& watch, const std::optional<std::string>& app_data_folder);

}  // namespace quorvial::incoming
