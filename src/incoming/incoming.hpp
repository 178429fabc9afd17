#pragma once
// The one queue every file from outside the page passes through. The page is
// told that something waits, takes the records and then reads each queued
// file once; a path that never went through the queue cannot be read.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/incoming/files.hpp"
#include "src/incoming/guarded.hpp"
#include "src/shell/services.hpp"

namespace quorvial::incoming {

inline constexpr const char* kIncomingEvent = "quorvial://incoming";
inline constexpr std::size_t kMaxPendingFiles = 500;
// What a read of a path the page may not (or no longer) read answers.
inline constexpr const char* kNotAllowed = "not allowed";

struct IncomingFile {
  std::string path;    // canonical path as text
  std::string name;    // its final component, or "file"
  std::string source;  // "open" or "watch"
};

// Shared for the life of the process. Lock order: pending_files before
// allowed_paths; nothing takes pending_files while holding allowed_paths.
class Incoming {
 public:
  Guarded<std::vector<IncomingFile>> pending_files;
  // Native paths the page may read, each once.
  Guarded<std::unordered_set<std::string>> allowed_paths;
};

// Queues the regular files among `paths` (links followed, at most 200 MiB,
// under their canonical path) until the queue holds 500 records, and emits
// "quorvial://incoming" when this call queued anything. Never fails.
void enqueue_paths(Incoming& incoming, shell::Emitter& emitter,
                   const std::vector<std::string>& paths, const std::string& source);

// Empties the queue and returns its records in arrival order.
std::vector<IncomingFile> take_incoming(Incoming& incoming);
// The records as the page receives them: [{"path","name","source"}, ...].
std::string incoming_json(const std::vector<IncomingFile>& files);

// Uses up the page's one read of `path`: true when it was still allowed.
// Atomic, so of two reads of one record only the first gets the file.
bool claim_incoming(Incoming& incoming, const std::string& path);

// The bytes of a file whose read was claimed: the type and the size limit
// are checked again on the open file, since it may have been replaced or
// have grown since it was queued. Errors: the operating system's text, "not
// a regular file", "file is larger than 200 MiB", or kReadAbandoned once
// `stop` answers true.
Result<std::string> read_claimed(const std::string& path, const std::function<bool()>& stop = {});

// The bytes of a queued file: claim_incoming, then read_claimed. The
// permission is used up before the file is opened, so a failed read cannot
// be retried without queueing it again. Errors: "not allowed", and those of
// read_claimed.
Result<std::string> read_incoming(Incoming& incoming, const std::string& path);

// The arguments after the first `skip` that name existing regular files
// (links followed), in order. Arguments starting with "-" are dropped.
// Relative arguments are taken against `cwd` and returned joined to it; with
// an empty `cwd` they are taken against this process's directory and returned
// as given.
std::vector<std::string> launch_file_args(const std::vector<std::string>& args, std::size_t skip,
                                          const std::string& cwd = {});

// A second launch handed over its command line and working directory: queue
// its files with source "open". Bringing the window forward is the caller's.
void on_second_instance(Incoming& incoming, shell::Emitter& emitter,
                        const std::vector<std::string>& args, const std::string& cwd);

}  // namespace quorvial::incoming
