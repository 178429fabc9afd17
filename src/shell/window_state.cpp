/*
 * Reads, writes and applies the remembered window geometry without touching files or GTK: text and
 * monitor areas come in as arguments, and results go back as values. A parsed state feeds the
 * placement plan, which takes the defaults when there is none. Serializing merges one window's
 * entry into the text already stored, so its caller passes that text in to keep the others.
 */
#include "src/shell/window_state.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorvial::shell {
namespace {

// Gives nullopt for a missing key or a wrong type, so one bad field does not throw. A number
// written as 800.0 counts as floating point and is refused.
template <typename T>
std::optional<T> member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return std::nullopt;
  } else {
    if (!it->is_number_integer()) return std::nullopt;
    auto v = it->get<long long>();
    if (v < -1000000 || v > 1000000) return std::nullopt;
  }
  return it->get<T>();
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view json, std::string_view label) {
  // With exceptions turned off, broken or empty text yields a discarded value, which the next test
  // catches.
  nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  auto entry = root.find(std::string(label));
  if (entry == root.end() || !entry->is_object()) return std::nullopt;
  WindowState state;
  auto width = member<int>(*entry, "width");
  auto height = member<int>(*entry, "height");
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  state.width = *width;
  state.height = *height;
  state.x = member<int>(*entry, "x");
  state.y = member<int>(*entry, "y");
  // A position counts only as a pair: x without y is dropped, and the window is then centred.
  if (!state.x || !state.y) state.x = state.y = std::nullopt;
  state.maximized = member<bool>(*entry, "maximized").value_or(false);
  state.fullscreen = member<bool>(*entry, "fullscreen").value_or(false);
  state.decorated = member<bool>(*entry, "decorated").value_or(true);
  state.visible = member<bool>(*entry, "visible").value_or(true);
  return state;
}

std::string serialize_window_state(const WindowState& state, std::string_view label,
                                   std::string_view existing) {
  // The ordered type keeps the other windows' entries in their stored order.
  nlohmann::ordered_json root = nlohmann::ordered_json::parse(existing, nullptr, false);
  if (root.is_discarded() || !root.is_object()) root = nlohmann::ordered_json::object();
  nlohmann::ordered_json entry = {{"width", state.width}, {"height", state.height}};
  if (state.x && state.y) {
    entry["x"] = *state.x;
    entry["y"] = *state.y;
  }
  entry["maximized"] = state.maximized;
  entry["fullscreen"] = state.fullscreen;
  entry["decorated"] = state.decorated;
  entry["visible"] = state.visible;
  // Replaces the whole entry, so an old x and y do not survive when the new state has no position.
  root[std::string(label)] = entry;
  return root.dump(2) + "\n";
}

Placement plan_window(const std::optional<WindowState>& saved, int default_width,
                      int default_height, int min_width, int min_height,
                      const std::vector<Rect>& work_areas) {
  Placement plan;
  plan.width = saved ? saved->width : default_width;
  plan.height = saved ? saved->height : default_height;
  // The minimum is applied before the position is worked out, because the clamp below needs the
  // final size.
  plan.width = std::max(plan.width, min_width);
  plan.height = std::max(plan.height, min_height);
  if (!saved) return plan;
  plan.maximized = saved->maximized;
  plan.fullscreen = saved->fullscreen;
  if (!saved->x || !saved->y) return plan;
  // The monitor holding the window's top-left corner.
  for (const Rect& area : work_areas) {
    // Right and bottom edges are exclusive: with monitors at 0 and 1920, each 1920 wide, x = 1920
    // belongs to the second.
    bool inside = *saved->x >= area.x && *saved->x < area.x + area.width && *saved->y >= area.y &&
                  *saved->y < area.y + area.height;
    if (!inside) continue;
    // On a 1920-wide area at 0, an 800-wide window saved at x = 1500 moves to 1120. A 2000-wide
    // one gives min(1500, -80) = -80, which max raises to 0, so the outer max must favour the
    // area's corner.
    Rect where{*saved->x, *saved->y, plan.width, plan.height};
    // Keep it within the work area where it fits; otherwise at its corner.
    where.x = std::max(area.x, std::min(where.x, area.x + area.width - plan.width));
    where.y = std::max(area.y, std::min(where.y, area.y + area.height - plan.height));
    plan.position = where;
    return plan;
  }
  return plan;  // off every monitor: centred
}

}  // namespace quorvial::shell
