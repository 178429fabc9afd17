#pragma once
// The window's remembered geometry, kept in ".window-state.json" in the
// per-user settings folder as {"main": {width, height, x, y, maximized,
// fullscreen, decorated, visible}}.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::shell {

inline constexpr const char* kWindowStateFile = ".window-state.json";

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool visible = true;
};

// The state saved for `label`; none when the text is missing, broken or
// holds no usable size.
std::optional<WindowState> parse_window_state(std::string_view json, std::string_view label);
// `existing` keeps the entries of other windows, when it parses.
std::string serialize_window_state(const WindowState& state, std::string_view label,
                                   std::string_view existing = "");

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Placement {
  int width = 0;
  int height = 0;
  std::optional<Rect> position;  // none: centre the window
  bool maximized = false;
  bool fullscreen = false;
};

// Where the window opens: the remembered size (never below the minimum)
// and position, moved into the work area of the monitor it was on; a
// window whose remembered position lies off every monitor is centred.
Placement plan_window(const std::optional<WindowState>& saved, int default_width,
                      int default_height, int min_width, int min_height,
                      const std::vector<Rect>& work_areas);

}  // namespace quorvial::shell
