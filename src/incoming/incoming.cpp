/*
 * Brings outside files to the page in two steps that share one Incoming: enqueue_paths vets paths
 * and stores a record together with a one-time read permission, then the page takes the records
 * and spends each permission by reading. Queue and permissions are locked separately, and taking
 * the records leaves the permissions in place, so a read can follow after the queue was emptied. A
 * second launch joins the same route once its arguments are resolved to paths.
 */
#include "src/incoming/incoming.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <utility>

namespace quorvial::incoming {

void enqueue_paths(Incoming& incoming, shell::Emitter& emitter,
                   const std::vector<std::string>& paths, const std::string& source) {
  // Look at the file system before taking the locks, so that a slow mount
  // never holds up the page's take_incoming; under the locks only the cap is
  // checked and the records are appended.
  struct Candidate {
    std::string native;
    IncomingFile record;
  };
  std::vector<Candidate> candidates;
  for (const std::string& path : paths) {
    if (candidates.size() >= kMaxPendingFiles) break;  // more could never fit
    if (path.empty() || path.find('\0') != std::string::npos) continue;
    struct stat st {};
    // stat follows links, so a link to a regular file qualifies, while a folder, a device or a
    // vanished path is skipped without an error.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) continue;
    std::string native = canonical_path(path).value_or(path);
    // Built before native is moved away below: the record carries the text form, the permission
    // the native one.
    IncomingFile record{path_text(native), path_text(final_component(native)), source};
    candidates.push_back({std::move(native), std::move(record)});
  }
  if (candidates.empty()) return;

  // Both locks end with this lambda, so the event below goes out with neither held. noexcept makes
  // a failed allocation end the process instead of leaving a path allowed without its record.
  const std::size_t appended = [&]() noexcept {
    std::lock_guard pending_lock(incoming.pending_files.mutex);
    std::lock_guard allowed_lock(incoming.allowed_paths.mutex);
    auto& pending = incoming.pending_files.value;
    std::size_t count = 0;
    for (Candidate& c : candidates) {
      // Earlier calls may have left records waiting: with 498 in the queue and 5 candidates, 2 are
      // appended and 3 dropped.
      if (pending.size() >= kMaxPendingFiles) break;
      incoming.allowed_paths.value.insert(std::move(c.native));
      pending.push_back(std::move(c.record));
      ++count;
    }
    return count;
  }();

  if (appended > 0) {
    try {
      emitter.emit(kIncomingEvent);
    } catch (...) {
      // No page listening yet, or the view is gone: the records still wait.
    }
  }
}

std::vector<IncomingFile> take_incoming(Incoming& incoming) {
  return [&]() noexcept {
    std::lock_guard lock(incoming.pending_files.mutex);
    return std::exchange(incoming.pending_files.value, {});
  }();
}

std::string incoming_json(const std::vector<IncomingFile>& files) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const IncomingFile& f : files)
    out.push_back({{"path", f.path}, {"name", f.name}, {"source", f.source}});
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool claim_incoming(Incoming& incoming, const std::string& path) {
  return [&]() noexcept {
    std::lock_guard lock(incoming.allowed_paths.mutex);
    // erase returns how many entries it removed, so the check and the removal are one step under
    // the lock.
    return incoming.allowed_paths.value.erase(path) == 1;
  }();
}

Result<std::string> read_claimed(const std::string& path, const std::function<bool()>& stop) {
  return read_regular_file(path, kMaxFileBytes, stop);
}

Result<std::string> read_incoming(Incoming& incoming, const std::string& path) {
  if (!claim_incoming(incoming, path)) return Failure{kNotAllowed};
  return read_claimed(path);
}

std::vector<std::string> launch_file_args(const std::vector<std::string>& args, std::size_t skip,
                                          const std::string& cwd) {
  std::vector<std::string> kept;
  for (std::size_t i = skip; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.empty() && arg.front() == '-') continue;
    std::string path =
        (!cwd.empty() && (arg.empty() || arg.front() != '/')) ? join_path(cwd, arg) : arg;
    if (is_regular_file(path)) kept.push_back(std::move(path));
  }
  return kept;
}

void on_second_instance(Incoming& incoming, shell::Emitter& emitter,
                        const std::vector<std::string>& args, const std::string& cwd) {
  // The second launch's relative arguments mean files in its own working
  // directory, not in ours.
  std::vector<std::string> paths = launch_file_args(args, 1, cwd);
  if (!paths.empty()) enqueue_paths(incoming, emitter, paths, "open");
}

}  // namespace quorvial::incoming
