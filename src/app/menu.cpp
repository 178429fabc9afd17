/*
 * Describes the menu bar as data and acts on the entries the program handles itself. build_menu
 * gives each Custom entry an id and leaves it empty for the other roles; on_menu_event takes an id
 * back and opens a dialog, signals the page, opens a web page or starts an update check. The two
 * share nothing but these id strings, so a renamed id must change in both.
 */
#include "src/app/menu.hpp"

#include <string>

#include "src/app/config.hpp"
#include "src/app/site.hpp"

namespace quorvial::app {

using shell::MenuEntry;
using shell::MenuRole;

// Name and version come from a default-constructed Identity, the same defaults the application
// context carries. The values are matched to AboutInfo's fields by position, so their order
// matters.
shell::AboutInfo about_metadata() {
  Identity identity;
  return {std::string(identity.product_name), std::string(identity.version),
          "Local 835/837 reconciliation. 0 bytes of ePHI uploaded.", std::string(site::kMakerSite),
          std::string(site::kMakerHost)};
}

std::vector<shell::Submenu> build_menu(const shell::AboutInfo& about) {
  // Entries are filled by position: role, id, label, shortcut. The one separator is copied into
  // each place that names it.
  const MenuEntry separator{MenuRole::Separator, "", "", ""};
  return {
      {"File",
       {
           {MenuRole::Custom, "open_files", "Open Files\u2026", "CmdOrCtrl+O"},
           {MenuRole::Custom, "import_folder", "Import Folder (Up to 500 ERAs)\u2026",
            "CmdOrCtrl+Shift+O"},
           separator,
           {MenuRole::About, "", "About " + about.name, ""},
           separator,
           {MenuRole::Quit, "", "Quit", "CmdOrCtrl+Q"},
       }},
      // The editing keys are left to the web view, which applies them to
      // the focused field; the menu entries run the same editing commands.
      {"Edit",
       {
           {MenuRole::Undo, "", "Undo", ""},
           {MenuRole::Redo, "", "Redo", ""},
           separator,
           {MenuRole::Cut, "", "Cut", ""},
           {MenuRole::Copy, "", "Copy", ""},
           {MenuRole::Paste, "", "Paste", ""},
           {MenuRole::SelectAll, "", "Select All", ""},
       }},
      {"View",
       {
           {MenuRole::Custom, "demo", "Load Sample Data", "CmdOrCtrl+Shift+D"},
           separator,
           {MenuRole::Fullscreen, "", "Toggle Full Screen", "F11"},
       }},
      {"Window",
       {
           {MenuRole::Minimize, "", "Minimize", "CmdOrCtrl+M"},
           {MenuRole::Maximize, "", "Maximize", ""},
           separator,
           {MenuRole::CloseWindow, "", "Close Window", "CmdOrCtrl+W"},
       }},
      {"Help",
       {
           {MenuRole::Custom, "docs", "Quorvial Docs", ""},
           {MenuRole::Custom, "security", "Security & Air-Gap Test", ""},
           {MenuRole::Custom, "updates", "Check for Updates\u2026", ""},
       }},
  };
}

// Ids are compared exactly, and one that matches no branch is ignored without an error.
void on_menu_event(MenuContext& context, std::string_view id) {
  if (id == "open_files") {
    context.open_files_dialog();
  } else if (id == "import_folder") {
    context.import_folder_dialog();
  } else if (id == "demo") {
    // Despite its form this is an event name, not an address to open; the page has to be listening
    // under exactly this text.
    context.emitter.emit("quorvial://load-demo");
  } else if (id == "docs") {
    context.opener.open_url(std::string(site::kMakerSite) + "/docs");
  } else if (id == "security") {
    context.opener.open_url(std::string(site::kMakerSite) + "/security");
  } else if (id == "updates") {
    context.start_manual_update_check();
  }
}

}  // namespace quorvial::app
