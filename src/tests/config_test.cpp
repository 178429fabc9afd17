#include "src/app/config.hpp"

#include <gtest/gtest.h>

namespace quorvial::app {
namespace {

// The updater_configured table lives with the update check (src/updates/tests).

TEST(AppContext, ShipsWithoutAnUpdateKeyAndWithTheWindowSettings) {
  AppContext context = build_app_context();
  EXPECT_FALSE(updater_configured(context.plugins));
  EXPECT_EQ(context.identity.version, "0.2.0");
  EXPECT_EQ(context.identity.identifier, "com.quorvial.desktop");
  EXPECT_EQ(context.identity.package_description.size(), 75u);
  EXPECT_EQ(context.window.width, 1360);
  EXPECT_EQ(context.window.height, 880);
  EXPECT_EQ(context.window.min_width, 960);
  EXPECT_EQ(context.window.min_height, 620);
  EXPECT_EQ(context.window.title, "Quorvial");
  // The default icon is a PNG.
  ASSERT_GT(context.default_icon_png.size(), 8u);
  EXPECT_EQ(context.default_icon_png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace quorvial::app
