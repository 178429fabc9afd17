/*
 * Runs the start-up steps in sequence, so a throw from set_menu leaves the intake and update check
 * unstarted.
 */
#include "src/app/setup.hpp"

#include "src/app/menu.hpp"

namespace quorvial::app {

void setup_app(SetupEnv& env) {
  shell::AboutInfo about = about_metadata();
  env.set_menu(build_menu(about), about);
  env.setup_intake(env.argv, env.data_folder);
  if (env.updates_enabled && env.start_startup_update_check) env.start_startup_update_check();
}

}  // namespace quorvial::app
