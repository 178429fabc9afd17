#pragma once
// The menu bar and what its own items do.
#include <functional>
#include <string_view>
#include <vector>

#include "src/shell/menu_model.hpp"
#include "src/shell/services.hpp"

namespace quorvial::app {

shell::AboutInfo about_metadata();

// File, Edit, View, Window and Help, in that order.
std::vector<shell::Submenu> build_menu(const shell::AboutInfo& about);

struct MenuContext {
  std::function<void()> open_files_dialog;
  std::function<void()> import_folder_dialog;
  shell::Emitter& emitter;
  shell::Opener& opener;
  // Starts one detached manual update check; every activation its own.
  std::function<void()> start_manual_update_check;
};

// Acts on an activated custom item; unknown ids are ignored. Never waits.
void on_menu_event(MenuContext& context, std::string_view id);

}  // namespace quorvial::app
