#pragma once
// The program's own self-update service. Its settings come from the
// configuration's plug-in section:
//
//   "updater": {
//     "pubkey":   minisign public key (base64 line or the key file's text),
//     "endpoint": https address of the release description,
//     "target":   optional; the file to replace (default: $APPIMAGE when
//                 set, else the running executable)
//   }
//
// The release description is JSON:
//   {"version": "0.3.0", "notes": "…",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<.minisig text>"}}}
//
// Installing downloads the package next to the target (same file system),
// verifies its minisign signature, makes it executable, syncs it and renames
// it over the target, so the program is either the old or the new one.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/updates/http.hpp"
#include "src/updates/service.hpp"

namespace quorvial::updates {

// The release description's key for this build's system.
std::string platform_key();

struct UpdaterSettings {
  std::string pubkey;
  std::string endpoint;
  std::string target;  // empty: the running program (see above)
};

// Throws UpdateError when the section lacks a usable key or address.
UpdaterSettings read_updater_settings(std::string_view plugins_json);

// The file an update replaces when the settings name none.
std::string running_program();

struct SelfUpdateOptions {
  std::string running_version;
  HttpOptions http;
  // Runs before the process is replaced: the app saves its window state and
  // gives up the single-instance name here.
  std::function<void()> before_restart;
  // Replaces the process with `program`; the default is execv. Tests that
  // must not end their own process put something else here.
  std::function<void(const std::string& program)> exec;
};

std::shared_ptr<UpdateService> make_self_update_service(std::string plugins_json,
                                                        SelfUpdateOptions options);

// The install step on its own: download `url` next to `target`, verify it
// against `pubkey` and `signature`, and rename it over `target`. Throws
// UpdateError and leaves `target` untouched on any failure.
void install_package(const std::string& target, const std::string& url,
                     const std::string& signature, const std::string& pubkey,
                     const HttpOptions& http, const DownloadProgress& progress);

}  // namespace quorvial::updates
