/*
 * Runs setup_app with callbacks that log their calls, to fix the order menu, intake, update check.
 * Each log line carries a few arguments: "intake:2:" means two launch arguments, program name
 * included.
 */
#include "src/app/setup.hpp"

#include <gtest/gtest.h>

namespace quorvial::app {
namespace {

struct SetupFixture {
  std::vector<std::string> calls;
  // The callbacks write to this fixture's calls, so the fixture must outlive the returned env.
  SetupEnv env(bool updates) {
    return SetupEnv{
        {"quorvial", "a.835"},
        std::string("/config/com.quorvial.desktop"),
        updates,
        [this](const std::vector<shell::Submenu>& bar, const shell::AboutInfo& about) {
          calls.push_back("menu:" + about.name + ":" + std::to_string(bar.size()));
        },
        [this](const std::vector<std::string>& argv, const std::optional<std::string>& folder) {
          calls.push_back("intake:" + std::to_string(argv.size()) + ":" + folder.value_or("none"));
        },
        [this] { calls.push_back("update-check"); }};
  }
};

TEST(SetupApp, MenuThenIntakeThenTheUpdateCheckOnlyWhenConfigured) {
  SetupFixture without;
  SetupEnv env = without.env(false);
  setup_app(env);
  EXPECT_EQ(without.calls,
            (std::vector<std::string>{"menu:Quorvial:5", "intake:2:/config/com.quorvial.desktop"}));

  SetupFixture with;
  env = with.env(true);
  setup_app(env);
  EXPECT_EQ(with.calls.back(), "update-check");
}

TEST(SetupApp, AMenuFailureEndsTheSetUpBeforeAnythingIsQueued) {
  SetupFixture f;
  SetupEnv env = f.env(true);
  // The exception must pass through setup_app. Updates are switched on here, so the empty log
  // shows that neither the intake nor the update check ran.
  env.set_menu = [](const std::vector<shell::Submenu>&, const shell::AboutInfo&) {
    throw std::runtime_error("no menu");
  };
  EXPECT_THROW(setup_app(env), std::runtime_error);
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace quorvial::app
