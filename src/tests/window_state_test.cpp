/*
 * Covers saving a window's state as JSON, reading it back, and turning it into a size and position
 * that fit the monitors present now.
 */
#include "src/shell/window_state.hpp"

#include <gtest/gtest.h>

namespace quorvial::shell {
namespace {

TEST(WindowState, ReadsBackWhatItWrites) {
  WindowState state;
  state.width = 1200;
  state.height = 700;
  state.x = 40;
  state.y = 30;
  state.maximized = true;
  // The existing text is passed in so that the new entry is merged into it.
  std::string text = serialize_window_state(state, "main", R"({"other": {"width": 1}})");
  auto back = parse_window_state(text, "main");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 1200);
  EXPECT_EQ(back->height, 700);
  EXPECT_EQ(back->x, 40);
  EXPECT_EQ(back->y, 30);
  EXPECT_TRUE(back->maximized);
  EXPECT_FALSE(back->fullscreen);
  EXPECT_NE(text.find("\"other\""), std::string::npos);  // other windows' entries stay
}

TEST(WindowState, BrokenFilesAreIgnored) {
  // One bad field voids the whole state: a zero, a number written as a string and an oversized
  // width each give no value.
  for (const char* text :
       {"", "{", "[]", R"({"main": 5})", R"({"main": {"width": 0, "height": 5}})",
        R"({"main": {"width": "10", "height": 5}})", R"({"other": {}})",
        R"({"main": {"width": 99999999, "height": 5}})"}) {
    EXPECT_FALSE(parse_window_state(text, "main").has_value()) << text;
  }
}

TEST(WindowState, Placement) {
  const std::vector<Rect> monitors = {{0, 0, 1600, 1000}, {1600, 0, 1920, 1080}};
  // First start: the configured size, centred.
  Placement first = plan_window(std::nullopt, 1360, 880, 960, 620, monitors);
  EXPECT_EQ(first.width, 1360);
  EXPECT_EQ(first.height, 880);
  EXPECT_FALSE(first.position.has_value());

  WindowState small;
  small.width = 800;
  small.height = 500;
  small.x = 100;
  small.y = 100;
  // Width and height are raised separately, and the saved position stays.
  Placement grown = plan_window(small, 1360, 880, 960, 620, monitors);
  EXPECT_EQ(grown.width, 960);  // never below the minimum
  EXPECT_EQ(grown.height, 620);
  ASSERT_TRUE(grown.position.has_value());
  EXPECT_EQ(grown.position->x, 100);

  WindowState edge = small;
  edge.width = 1200;
  edge.height = 800;
  edge.x = 1500;  // on the first monitor, running over its edge
  edge.y = 900;
  // The window is moved, not shrunk: 1600 - 1200 gives x 400 and 1000 - 800 gives y 200.
  Placement pulled = plan_window(edge, 1360, 880, 960, 620, monitors);
  ASSERT_TRUE(pulled.position.has_value());
  EXPECT_EQ(pulled.position->x, 400);
  EXPECT_EQ(pulled.position->y, 200);

  WindowState gone = small;
  // Both monitors together end at 1600 + 1920 = 3520, so the position is dropped.
  gone.x = 5000;  // a monitor that is no longer there
  EXPECT_FALSE(plan_window(gone, 1360, 880, 960, 620, monitors).position.has_value());
}

}  // namespace
}  // namespace quorvial::shell
