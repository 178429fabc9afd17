#pragma once
// The menu bar as plain data: the program describes it, the platform layer
// builds the native menu from it. Predefined entries carry a role the
// platform layer implements itself (GTK has no stock menu items).
#include <string>
#include <vector>

namespace quorvial::shell {

enum class MenuRole {
  Custom,
  Separator,
  About,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,
  Minimize,
  Maximize,
  CloseWindow,
};

struct MenuEntry {
  MenuRole role = MenuRole::Custom;
  std::string id;           // custom entries only
  std::string label;        // empty for separators
  std::string accelerator;  // "CmdOrCtrl+Shift+O" form; may be empty
};

struct Submenu {
  std::string label;
  std::vector<MenuEntry> entries;
};

struct AboutInfo {
  std::string name;
  std::string version;
  std::string comments;
  std::string website;
  std::string website_label;
};

// "CmdOrCtrl+Shift+O" in GTK's accelerator syntax ("<Primary><Shift>o").
std::string gtk_accelerator(const std::string& accelerator);

}  // namespace quorvial::shell
