#pragma once
// The self-update service as the update check sees it: obtain an updater,
// check for a release, download and install it, restart. The real one is
// in self_update.hpp; tests put fakes in its place.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "src/updates/error.hpp"

namespace quorvial::updates {

struct UpdateDescription {
  std::string version;          // the release on offer
  std::string current_version;  // the running program's
  std::optional<std::string> notes;
  // What the service needs to fetch and verify the package.
  std::string url;
  std::string signature;  // the minisign signature file's text
};

// Progress: bytes so far and the total when the server gave one.
using DownloadProgress = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

class Updater {
 public:
  virtual ~Updater() = default;
  // None when the running version is the newest. Throws UpdateError.
  virtual std::optional<UpdateDescription> check() = 0;
  // Downloads, verifies and installs; throws UpdateError and then leaves the
  // installed program as it was.
  virtual void download_and_install(const UpdateDescription& update, DownloadProgress progress,
                                    std::function<void()> finished) = 0;
  // Ends this process and starts the installed program. Returns only by
  // throwing UpdateError when the new program cannot be started.
  virtual void restart() = 0;
};

class UpdateService {
 public:
  virtual ~UpdateService() = default;
  // Throws UpdateError when the service's settings cannot be used.
  virtual std::unique_ptr<Updater> updater() = 0;
};

}  // namespace quorvial::updates
