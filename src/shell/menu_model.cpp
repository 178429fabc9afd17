/*
 * Turns a plus-separated accelerator into GTK's form in one left-to-right pass: known modifier
 * words become tags, and the last part becomes the key.
 */
#include "src/shell/menu_model.hpp"

#include <cctype>

namespace quorvial::shell {

std::string gtk_accelerator(const std::string& accelerator) {
  std::string out;
  std::size_t start = 0;
  // An empty string still gets one pass, with an empty key; after the last part, start is size + 1
  // and the loop ends.
  while (start <= accelerator.size()) {
    std::size_t plus = accelerator.find('+', start);
    if (plus == std::string::npos) plus = accelerator.size();
    std::string part = accelerator.substr(start, plus - start);
    bool last = plus == accelerator.size();
    if (last) {
      for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // A lone f stays lower-case.
      if (part.size() > 1 && part[0] == 'f') part[0] = 'F';  // function keys: F11
      out += part;
    } else if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" ||
               part == "Control") {
      out += "<Primary>";
    } else if (part == "Shift") {
      out += "<Shift>";
    } else if (part == "Alt") {
      out += "<Alt>";
    }
    start = plus + 1;
  }
  return out;
}

}  // namespace quorvial::shell
