#pragma once
// The two entry points of the update check. This build knows only the road
// for a configuration without an update key: the interactive check opens
// the download page, the silent one never starts. src/updates replaces the
// configured road.
#include <string>

#include "src/shell/services.hpp"

namespace quorvial::app {

struct UpdateEnv {
  std::string plugins;  // the configuration's plug-in section
  shell::Opener& opener;
  shell::Dialogs& dialogs;
};

void check_for_updates(UpdateEnv& env, bool interactive);
// Thread bodies: each runs one check to completion.
void manual_update_check(UpdateEnv& env);
void startup_update_check(UpdateEnv& env);

}  // namespace quorvial::app
