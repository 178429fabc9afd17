#include "src/app/setup.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/text/unicode.hpp"
#include "src/app/launch_args.hpp"
#include "src/app/menu.hpp"
#include "src/app/white_space.hpp"

namespace quorvial::app {
namespace {

// Valid UTF-8: every U+FFFD the decoder returns is a real one in the text.
bool valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t start = pos;
    if (text::decodeAt(s, pos) == 0xFFFD && s.substr(start, pos - start) != "\xEF\xBF\xBD") {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> restored_watch_folder(const std::string& settings_file) {
  struct stat info {};
  // Only a regular file is read: a FIFO in its place must not block start-up.
  if (::stat(settings_file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(settings_file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  if (!valid_utf8(text)) return std::nullopt;
  std::string folder(trim_white_space(text));
  if (folder.empty()) return std::nullopt;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return folder;
}

void setup_app(SetupEnv& env) {
  shell::AboutInfo about = about_metadata();
  env.set_menu(build_menu(about), about);

  std::vector<std::string> files = launch_file_args(env.argv, 1);
  if (!files.empty()) env.intake.enqueue_open(files);

  if (env.data_folder) {
    std::string settings_file = *env.data_folder + "/" + kWatchSettingsFile;
    std::optional<std::string> folder = restored_watch_folder(settings_file);
    env.intake.set_settings_file(settings_file);
    if (folder) env.intake.set_watch_folder(*folder);
  }

  // The watch thread starts only now, so its first poll sees the known files.
  env.intake.start_watch_loop();
  if (env.updates_enabled && env.start_startup_update_check) env.start_startup_update_check();
}

}  // namespace quorvial::app
