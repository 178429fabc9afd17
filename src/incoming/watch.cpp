/*
 * Keeps track of one folder and reports the files in it that have finished arriving. Choosing a
 * folder records its present files as known; each poll then compares a fresh listing with the
 * known stamps and the sizes noted by the poll before, and the loop hands the resulting batch to
 * the queue. The page's commands and the watch thread share the Watch object, so its locks must be
 * taken in the order given at the class. Work under those locks runs in noexcept lambdas, so an
 * exception there ends the process and cannot leave half-updated state behind.
 */
#include "src/incoming/watch.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text/unicode.hpp"
#include "src/incoming/commands.hpp"
#include "src/incoming/incoming.hpp"
#include "src/incoming/scan.hpp"

namespace quorvial::incoming {
namespace {

// Unicode's White_Space property: the page's trimming set without U+FEFF
// and with U+0085.
bool is_unicode_white_space(char32_t cp) {
  return cp == 0x85 || (cp != 0xFEFF && text::isWhiteSpace(cp));
}

// A decoded U+FFFD can mean malformed bytes or a real U+FFFD in the text. Only the real one is
// spelled EF BF BD, so the source bytes decide.
bool is_valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t start = pos;
    if (text::decodeAt(s, pos) == 0xFFFD && s.substr(start, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

// Works on whole characters from both ends, since white space such as U+3000 takes three bytes.
// The result is a view into `s`, which must outlive it.
std::string_view trim_unicode_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_unicode_white_space(text::decodeAt(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = 0;
    if (!is_unicode_white_space(text::decodeBefore(s, end, start))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Best effort: the folder is still watched for this run when this fails.
void write_settings_file(const std::string& settings_file,
                         const std::optional<std::string>& folder) {
  // The settings folder may not exist before the first choice, so it is created ahead of the
  // write.
  if (folder) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(settings_file).parent_path(),
                                        ignored);
    (void)write_file(settings_file, path_text(*folder));
  } else {
    (void)::unlink(settings_file.c_str());
  }
}

}  // namespace

// The name is tested first, so entries with other extensions cost no lstat call.
std::optional<ListedFile> watch_entry(const std::string& folder, const std::string& name) {
  // Names starting with "." are watched like any other.
  if (name == "." || name == ".." || !has_edi_extension(name)) return std::nullopt;
  std::string path = join_path(folder, name);
  struct stat st {};
  // The entry itself, never what a link points at; only regular files. No
  // file is opened here.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ListedFile{std::move(path),
                    {static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim)}};
}

std::vector<ListedFile> list_watch_folder(const std::string& folder) {
  std::vector<ListedFile> files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return files;
  // The entry belongs to the directory stream and may be overwritten by the next readdir, so
  // watch_entry builds its own path string from the name.
  while (dirent* entry = ::readdir(dir))
    if (auto file = watch_entry(folder, entry->d_name)) files.push_back(std::move(*file));
  ::closedir(dir);
  return files;
}

void set_watch_folder(Watch& watch, std::optional<std::string> folder) {
  [&]() noexcept {
    // Held until the new folder is stored. A poll takes this lock too, so it sees the old folder
    // with its state or the new folder with its state, never a mixture.
    std::lock_guard known_lock(watch.known_files.mutex);
    auto& known = watch.known_files.value;
    known.clear();
    {
      std::lock_guard pending_lock(watch.pending_sizes.mutex);
      watch.pending_sizes.value.clear();
    }
    // What is there now counts as dealt with: choosing a folder (or starting
    // up) must not import its history.
    if (folder)
      for (ListedFile& f : list_watch_folder(*folder)) known[std::move(f.path)] = f.stamp;
    std::lock_guard folder_lock(watch.folder.mutex);
    watch.folder.value = std::move(folder);
  }();
  // Runs after known_files is released, so a slow disk write does not hold up a poll. It reads the
  // folder from `watch` again because the parameter was moved from, and because with two calls at
  // once the last write then stores the current choice.
  [&]() noexcept {
    std::lock_guard settings_lock(watch.settings_file.mutex);
    if (!watch.settings_file.value) return;
    std::lock_guard folder_lock(watch.folder.mutex);
    write_settings_file(*watch.settings_file.value, watch.folder.value);
  }();
}

std::vector<std::string> watch_poll(Watch& watch) {
  // Works on a copy, since folder may not be held while known_files is being locked:
  // set_watch_folder takes the two in the opposite order.
  std::optional<std::string> folder = [&]() noexcept {
    std::lock_guard lock(watch.folder.mutex);
    return watch.folder.value;
  }();
  if (!folder) return {};
  return [&]() noexcept {
    std::lock_guard known_lock(watch.known_files.mutex);
    std::lock_guard pending_lock(watch.pending_sizes.mutex);
    {
      // The folder was changed since it was read: this listing would mix
      // the old folder's files into the new one's state.
      std::lock_guard folder_lock(watch.folder.mutex);
      // Once this check passes the folder cannot change before the poll ends, because
      // set_watch_folder needs known_files to replace it. The folder lock itself can be dropped,
      // so watch_get need not wait for the listing.
      if (watch.folder.value != folder) return std::vector<std::string>{};
    }
    auto& known = watch.known_files.value;
    auto& pending = watch.pending_sizes.value;
    // Built afresh on each poll, so files that vanished or were dealt with drop out by themselves.
    std::unordered_map<std::string, std::uint64_t> next_pending;
    std::vector<std::string> batch;
    for (ListedFile& f : list_watch_folder(*folder)) {
      auto k = known.find(f.path);
      if (k != known.end() && k->second == f.stamp) continue;
      auto p = pending.find(f.path);
      // A file seen with 6, 16 and 16 bytes passes on the third poll. An empty file fails the last
      // test each time and is simply noted again with size 0.
      if (p != pending.end() && p->second == f.stamp.size && f.stamp.size != 0) {
        // Known from now on even when it fails the content test, so that it
        // is not opened again until it changes.
        known[f.path] = f.stamp;
        // The path is moved only after it has served as the key above; the other order would
        // record an empty or unspecified name.
        if (looks_like_edi(f.path)) batch.push_back(std::move(f.path));
      } else {
        next_pending[std::move(f.path)] = f.stamp.size;
      }
    }
    pending = std::move(next_pending);
    return batch;
  }();
}

void watch_loop(AppServices& app, const std::function<bool()>& wait) {
  // Waiting comes first, so a stop request during the wait ends the loop without another poll.
  while (wait()) {
    std::vector<std::string> batch = watch_poll(app.watch);
    if (!batch.empty()) enqueue_paths(app.incoming, app.emitter, batch, "watch");
  }
}

void watch_loop(AppServices& app) {
  watch_loop(app, [&app] { return app.workers.sleep_for(kWatchInterval); });
}

void start_watch_thread(AppServices& app) {
  try {
    // The thread keeps a reference to `app`, which must therefore outlive it.
    app.workers.start([&app] { watch_loop(app); });
  } catch (const std::system_error&) {
    std::fputs("unable to start the watch thread\n", stderr);
    std::abort();
  }
}

std::optional<std::string> watch_get(Watch& watch) {
  return [&]() noexcept -> std::optional<std::string> {
    std::lock_guard lock(watch.folder.mutex);
    if (!watch.folder.value) return std::nullopt;
    return path_text(*watch.folder.value);
  }();
}

Result<std::optional<std::string>> watch_set(Watch& watch, const std::optional<std::string>& path) {
  if (!path || path->empty()) {
    set_watch_folder(watch, std::nullopt);
    return std::optional<std::string>{};
  }
  // The path is not empty here, so front() is valid. Relative paths are refused, as they would
  // depend on the process's current folder.
  if (path->front() != '/' || !is_directory(*path)) return Failure{"Choose an existing folder."};
  std::string folder = canonical_path(*path).value_or(*path);
  // Taken before the folder is moved into set_watch_folder.
  std::string answer = path_text(folder);
  set_watch_folder(watch, std::move(folder));
  return std::optional<std::string>{std::move(answer)};
}

std::optional<std::string> roaming_app_data_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, as the XDG base directory rules ask, and HOME is tried next.
  if (config != nullptr && config[0] == '/') return join_path(config, kAppIdentifier);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return join_path(join_path(home, ".config"), kAppIdentifier);
  return std::nullopt;
}

void restore_watch_folder(Watch& watch, const std::optional<std::string>& app_data_folder) {
  if (!app_data_folder) return;
  std::string settings_file = join_path(*app_data_folder, kWatchSettingsFileName);
  std::optional<std::string> folder;
  Result<std::string> content = read_regular_file(settings_file, 1 << 20);
  // Text that is not valid UTF-8 is refused as a whole, before trimming, and no part of it is used
  // as a path.
  if (const std::string* text = std::get_if<std::string>(&content); text && is_valid_utf8(*text)) {
    std::string candidate(trim_unicode_white_space(*text));
    if (is_directory(candidate)) folder = std::move(candidate);
  }
  // The path must be recorded before set_watch_folder runs, because that call writes the file only
  // when it knows where it is.
  [&]() noexcept {
    std::lock_guard lock(watch.settings_file.mutex);
    watch.settings_file.value = settings_file;
  }();
  // Only an accepted folder rewrites the file; otherwise it stays as it is.
  if (folder) set_watch_folder(watch, std::move(folder));
}

}  // namespace quorvial::incoming
