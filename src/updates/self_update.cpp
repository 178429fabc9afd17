/*
 * Checks a release description for a newer version and replaces the program's own file with the
 * signed package it names. The service reads the plug-in settings afresh for each updater; check
 * then turns the JSON answer into an UpdateDescription, download_and_install passes its fields to
 * install_package, and restart executes the replaced file. The package goes into a hidden file in
 * the target's folder and takes the target's name only after its signature has been verified, so a
 * failure before that leaves the old program in place.
 */
#include "src/updates/self_update.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "src/updates/minisign.hpp"
#include "src/updates/version.hpp"

namespace quorvial::updates {
namespace {

std::string errno_text(int error) {
  return std::strerror(error);
}

std::string string_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

std::string trimmed(std::string s) {
  std::size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  std::size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Removes the temporary download unless it has been installed.
struct TempFile {
  std::string path;
  int fd = -1;
  bool keep = false;
  ~TempFile() {
    // Closing before restart matters: Linux refuses to execute a file that is still open for
    // writing (ETXTBSY).
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

class SelfUpdater final : public Updater {
 public:
  SelfUpdater(UpdaterSettings settings, const SelfUpdateOptions& options)
      : settings_(std::move(settings)), options_(options) {
    if (settings_.target.empty()) settings_.target = running_program();
    // Replace the file itself, not a link pointing at it.
    if (char* real = ::realpath(settings_.target.c_str(), nullptr)) {
      // realpath allocates its result, which has to be freed here. If it fails, the path stays as
      // it was.
      settings_.target = real;
      std::free(real);
    }
  }

  std::optional<UpdateDescription> check() override {
    std::optional<SemanticVersion> running = parse_version(options_.running_version);
    if (!running) throw UpdateError("This program's version cannot be compared.");
    std::string body = https_get(settings_.endpoint, options_.http);
    // With exceptions turned off, bad JSON gives a discarded value, which becomes an UpdateError
    // the user can read.
    nlohmann::json release = nlohmann::json::parse(body, nullptr, false);
    if (release.is_discarded() || !release.is_object()) {
      throw UpdateError("The update server's answer is not a release description.");
    }
    std::string version = string_member(release, "version");
    std::optional<SemanticVersion> offered = parse_version(version);
    if (!offered) throw UpdateError("The update server's answer names no valid version.");
    // An equal or older offer counts as up to date: with 0.2.0 running, 0.2.0 ends here and 0.3.0
    // goes on. The test comes before the package lookup, so a missing package matters only for a
    // newer version.
    if (compare_versions(*offered, *running) <= 0) return std::nullopt;

    UpdateDescription update;
    update.version = version;
    update.current_version = options_.running_version;
    auto notes = release.find("notes");
    if (notes != release.end() && notes->is_string()) update.notes = notes->get<std::string>();
    auto platforms = release.find("platforms");
    // Points into release, and stays null if platforms or the object for this system is missing.
    const nlohmann::json* entry = nullptr;
    if (platforms != release.end() && platforms->is_object()) {
      auto found = platforms->find(platform_key());
      if (found != platforms->end() && found->is_object()) entry = &*found;
    }
    if (entry == nullptr) {
      throw UpdateError("Version " + version + " has no package for this system (" +
                        platform_key() + ").");
    }
    update.url = string_member(*entry, "url");
    update.signature = string_member(*entry, "signature");
    if (update.url.empty() || update.signature.empty()) {
      throw UpdateError("The release description lacks the package's address or signature.");
    }
    return update;
  }

  void download_and_install(const UpdateDescription& update, DownloadProgress progress,
                            std::function<void()> finished) override {
    // Throws on failure, so finished runs only after the new file is in place.
    install_package(settings_.target, update.url, update.signature, settings_.pubkey, options_.http,
                    progress);
    if (finished) finished();
  }

  void restart() override {
    // Has to run first: a successful execv replaces the process and never returns, so no
    // destructors or later code run.
    if (options_.before_restart) options_.before_restart();
    if (options_.exec) {
      options_.exec(settings_.target);
      return;
    }
    const char* args[] = {settings_.target.c_str(), nullptr};
    ::execv(settings_.target.c_str(), const_cast<char* const*>(args));
    throw UpdateError("The update is installed, but the new version could not be started (" +
                      errno_text(errno) + "). Start Quorvial again to use it.");
  }

 private:
  UpdaterSettings settings_;
  SelfUpdateOptions options_;
};

class SelfUpdateService final : public UpdateService {
 public:
  SelfUpdateService(std::string plugins, SelfUpdateOptions options)
      : plugins_(std::move(plugins)), options_(std::move(options)) {
    // Sets libcurl up on the thread that creates the service, before any updater it hands out can
    // start a transfer.
    init_network();
  }
  std::unique_ptr<Updater> updater() override {
    // Faulty settings throw here, so they surface as a failed check and not when the service is
    // made.
    return std::make_unique<SelfUpdater>(read_updater_settings(plugins_), options_);
  }

 private:
  std::string plugins_;
  SelfUpdateOptions options_;
};

}  // namespace

// Fixed when compiled, so a 32-bit x86 build asks for linux-i686 even on a 64-bit system.
std::string platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#else
  return "linux-unknown";
#endif
}

UpdaterSettings read_updater_settings(std::string_view plugins_json) {
  nlohmann::json plugins = nlohmann::json::parse(plugins_json, nullptr, false);
  const nlohmann::json* updater = nullptr;
  if (!plugins.is_discarded() && plugins.is_object()) {
    auto it = plugins.find("updater");
    if (it != plugins.end() && it->is_object()) updater = &*it;
  }
  if (updater == nullptr) throw UpdateError("Updates are not set up in this build.");
  UpdaterSettings settings;
  settings.pubkey = trimmed(string_member(*updater, "pubkey"));
  settings.endpoint = trimmed(string_member(*updater, "endpoint"));
  settings.target = string_member(*updater, "target");
  if (settings.pubkey.empty()) throw UpdateError("Updates are not set up in this build.");
  parse_minisign_key(settings.pubkey);  // a malformed key fails here, before any download
  if (settings.endpoint.empty()) throw UpdateError("This build names no update address.");
  if (settings.endpoint.rfind("https://", 0) != 0) {
    throw UpdateError("The update address is not a secure (https) address.");
  }
  return settings;
}

std::string running_program() {
  // Inside an AppImage the executable lives on a read-only mount; the file
  // to replace is the image itself.
  if (const char* image = std::getenv("APPIMAGE"); image != nullptr && image[0] == '/') {
    return image;
  }
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) throw UpdateError("The program's own file cannot be found.");
  return std::string(path, static_cast<std::size_t>(length));
}

void install_package(const std::string& target, const std::string& url,
                     const std::string& signature_text, const std::string& pubkey,
                     const HttpOptions& http, const DownloadProgress& progress) {
  // Parse both before anything is downloaded.
  MinisignKey key = parse_minisign_key(pubkey);
  MinisignSignature signature = parse_minisign_signature(signature_text);

  std::string folder = parent_of(target);
  TempFile temp;
  // Placed in the target's own folder so that rename stays within one file system and swaps the
  // file in a single step. For /opt/app the name starts as /opt/.app.update-XXXXXX, and mkostemp
  // replaces the X's in place.
  temp.path = folder + "/." + target.substr(folder.size() + 1) + ".update-XXXXXX";
  temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
  if (temp.fd < 0) {
    // Saved first, because later calls may change errno. Clearing path keeps the destructor from
    // unlinking a file that was never created.
    int error = errno;
    temp.path.clear();
    throw UpdateError("The update cannot be saved next to the program in " + folder + " (" +
                      errno_text(error) + ").");
  }
  https_download(url, http, temp.fd, progress);
  verify_minisign(key, signature, temp.fd, http.max_package_bytes);
  // mkostemp gives access to the owner only and no execute right, hence the new mode. The contents
  // are flushed before the rename so that a crash does not leave the target's name on incomplete
  // data.
  if (::fchmod(temp.fd, 0755) != 0 || ::fsync(temp.fd) != 0) {
    throw UpdateError("The update cannot be prepared for installing (" + errno_text(errno) + ").");
  }
  if (::rename(temp.path.c_str(), target.c_str()) != 0) {
    throw UpdateError("The update cannot replace " + target + " (" + errno_text(errno) + ").");
  }
  temp.keep = true;
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is ignored, as the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::shared_ptr<UpdateService> make_self_update_service(std::string plugins_json,
                                                        SelfUpdateOptions options) {
  return std::make_shared<SelfUpdateService>(std::move(plugins_json), std::move(options));
}

}  // namespace quorvial::updates
