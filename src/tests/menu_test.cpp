/*
 * Pins down the menu bar entry by entry, the translation of shortcuts for GTK, the about details
 * and the effect of each item. The table test flattens the submenus into one run of rows, so order
 * counts as much as content. MenuFixture records effects in three places: callbacks in actions,
 * page events in the emitter and addresses in the opener.
 */
#include "src/app/menu.hpp"

#include <gtest/gtest.h>

#include "src/tests/fakes.hpp"

namespace quorvial::app {
namespace {

using shell::MenuRole;

TEST(Menu, TheWholeTable) {
  struct Row {
    const char* submenu;
    MenuRole role;
    const char* id;
    const char* label;
    const char* accelerator;
  };
  // Adding, moving or renaming a menu entry means changing the matching row here. Separators have
  // rows of their own, and roles without an id or shortcut hold empty strings.
  const Row expected[] = {
      {"File", MenuRole::Custom, "open_files", "Open Files\u2026", "CmdOrCtrl+O"},
      {"File", MenuRole::Custom, "import_folder", "Import Folder (Up to 500 ERAs)\u2026",
       "CmdOrCtrl+Shift+O"},
      {"File", MenuRole::Separator, "", "", ""},
      {"File", MenuRole::About, "", "About Quorvial", ""},
      {"File", MenuRole::Separator, "", "", ""},
      {"File", MenuRole::Quit, "", "Quit", "CmdOrCtrl+Q"},
      {"Edit", MenuRole::Undo, "", "Undo", ""},
      {"Edit", MenuRole::Redo, "", "Redo", ""},
      {"Edit", MenuRole::Separator, "", "", ""},
      {"Edit", MenuRole::Cut, "", "Cut", ""},
      {"Edit", MenuRole::Copy, "", "Copy", ""},
      {"Edit", MenuRole::Paste, "", "Paste", ""},
      {"Edit", MenuRole::SelectAll, "", "Select All", ""},
      {"View", MenuRole::Custom, "demo", "Load Sample Data", "CmdOrCtrl+Shift+D"},
      {"View", MenuRole::Separator, "", "", ""},
      {"View", MenuRole::Fullscreen, "", "Toggle Full Screen", "F11"},
      {"Window", MenuRole::Minimize, "", "Minimize", "CmdOrCtrl+M"},
      {"Window", MenuRole::Maximize, "", "Maximize", ""},
      {"Window", MenuRole::Separator, "", "", ""},
      {"Window", MenuRole::CloseWindow, "", "Close Window", "CmdOrCtrl+W"},
      {"Help", MenuRole::Custom, "docs", "Quorvial Docs", ""},
      {"Help", MenuRole::Custom, "security", "Security & Air-Gap Test", ""},
      {"Help", MenuRole::Custom, "updates", "Check for Updates\u2026", ""},
  };
  std::vector<shell::Submenu> menu = build_menu(about_metadata());
  std::vector<std::string> names;
  std::size_t row = 0;
  for (const shell::Submenu& submenu : menu) {
    names.push_back(submenu.label);
    for (const shell::MenuEntry& entry : submenu.entries) {
      // Stops at the first surplus entry, before the next line would read past the end of the
      // table.
      ASSERT_LT(row, std::size(expected));
      // The index moves on here, so the row numbers in failure messages start at 1.
      const Row& want = expected[row++];
      EXPECT_EQ(submenu.label, want.submenu) << row;
      EXPECT_EQ(entry.role, want.role) << row;
      EXPECT_EQ(entry.id, want.id) << row;
      EXPECT_EQ(entry.label, want.label) << row;
      EXPECT_EQ(entry.accelerator, want.accelerator) << row;
    }
  }
  // The loop notices surplus entries only; this catches a menu that ends too early.
  EXPECT_EQ(row, std::size(expected));
  // A submenu without entries would use up no row, so it is the list of names that would reveal
  // it.
  EXPECT_EQ(names, (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
}

// Modifiers go into angle brackets in their written order and a single letter becomes lower case,
// while a key name like F11 stays as it is.
TEST(Menu, AcceleratorsInGtkForm) {
  EXPECT_EQ(shell::gtk_accelerator("CmdOrCtrl+O"), "<Primary>o");
  EXPECT_EQ(shell::gtk_accelerator("CmdOrCtrl+Shift+O"), "<Primary><Shift>o");
  EXPECT_EQ(shell::gtk_accelerator("CmdOrCtrl+Shift+D"), "<Primary><Shift>d");
  EXPECT_EQ(shell::gtk_accelerator("F11"), "F11");
}

TEST(Menu, AboutMetadata) {
  shell::AboutInfo about = about_metadata();
  EXPECT_EQ(about.name, "Quorvial");
  EXPECT_EQ(about.version, "0.2.0");
  EXPECT_EQ(about.comments, "Local 835/837 reconciliation. 0 bytes of ePHI uploaded.");
  EXPECT_EQ(about.website, "https://quorvial.com");
  EXPECT_EQ(about.website_label, "quorvial.com");
}

// The callbacks capture this, so the fixture has to stay in place for as long as context is used.
struct MenuFixture {
  testing::FakeEmitter emitter;
  testing::FakeOpener opener;
  testing::FakeDialogs dialogs;
  std::vector<std::string> actions;
  MenuContext context{[this] { actions.push_back("open_files"); },
                      [this] { actions.push_back("import_folder"); }, emitter, opener,
                      [this] { actions.push_back("update-check"); }};
};

TEST(Menu, EachItemDoesItsOneThing) {
  MenuFixture f;
  // Repeated ids must act each time. "Docs", "about" and the empty id match no item and must leave
  // no trace; ids are compared with their case.
  for (const char* id : {"open_files", "import_folder", "demo", "demo", "docs", "security",
                         "updates", "updates", "Docs", "about", ""}) {
    on_menu_event(f.context, id);
  }
  // Each list keeps only its own kind of effect, so the order between a callback and an opened
  // address is not checked.
  EXPECT_EQ(f.actions, (std::vector<std::string>{"open_files", "import_folder", "update-check",
                                                 "update-check"}));
  // One event per activation; nothing is remembered beyond that.
  EXPECT_EQ(f.emitter.events,
            (std::vector<std::string>{"quorvial://load-demo", "quorvial://load-demo"}));
  EXPECT_EQ(f.opener.urls, (std::vector<std::string>{"https://quorvial.com/docs",
                                                     "https://quorvial.com/security"}));
}

}  // namespace
}  // namespace quorvial::app
