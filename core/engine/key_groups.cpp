/*
 * Groups positions by text key in two phases. Adding gives each new key the next group number and
 * logs position and group side by side; finishing turns that log into one array with a contiguous
 * run per group. A lookup hashes the key, probes the slot table for its group number and returns a
 * view of that run, so it has to follow finishing.
 */
#include "core/engine/key_groups.hpp"

namespace quorvial::engine {

KeyGroups::KeyGroups(std::size_t expected) {
  // A hint of 100 needs 200 slots and gets 256, the next power of two.
  std::size_t slots = 16;
  while (slots < expected * 2) slots *= 2;
  slots_.assign(slots, kNone);
  addedPositions_.reserve(expected);
  addedGroups_.reserve(expected);
}

std::size_t KeyGroups::slotOf(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // Ends because the table is at most half full, so each probe path reaches an empty slot.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::int32_t g = slots_[slot];
    if (g == kNone) return slot;
    const Group& group = groups_[static_cast<std::size_t>(g)];
    if (group.hash == hash && keyOf(group) == key) return slot;
  }
}

void KeyGroups::grow() {
  std::vector<std::int32_t> old(slots_.size() * 2, kNone);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  // Groups hold distinct keys, so the stored hashes suffice and no text is compared.
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    std::size_t slot = groups_[g].hash & mask;
    while (slots_[slot] != kNone) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::int32_t>(g);
  }
}

void KeyGroups::add(std::string_view key, std::uint32_t position) {
  const std::size_t hash = KeyHash{}(key);
  std::size_t slot = slotOf(key, hash);
  std::int32_t g = slots_[slot];
  if (g == kNone) {
    g = static_cast<std::int32_t>(groups_.size());
    groups_.push_back({hash, static_cast<std::uint32_t>(keys_.size()),
                       static_cast<std::uint32_t>(key.size()), 0, 0});
    keys_.append(key);
    slots_[slot] = g;
    // At most half full, so that a probe stays short.
    if (groups_.size() * 2 > slots_.size()) grow();
  }
  ++groups_[static_cast<std::size_t>(g)].count;
  addedPositions_.push_back(position);
  addedGroups_.push_back(static_cast<std::uint32_t>(g));
}

void KeyGroups::finish() {
  std::vector<std::uint32_t> next(groups_.size());
  std::uint32_t at = 0;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // Counts 2, 3, 1 start the runs at 0, 2, 5; `next` then advances within each run.
    groups_[g].first = next[g] = at;
    at += groups_[g].count;
  }
  positions_.resize(at);
  for (std::size_t i = 0; i < addedPositions_.size(); ++i)
    positions_[next[addedGroups_[i]]++] = addedPositions_[i];
  addedPositions_ = {};
  addedGroups_ = {};
}

std::int32_t KeyGroups::find(std::string_view key) const {
  return slots_[slotOf(key, KeyHash{}(key))];
}

KeyGroups::Positions KeyGroups::positions(std::int32_t group) const {
  if (group == kNone) return {};
  const Group& g = groups_[static_cast<std::size_t>(group)];
  return Positions(positions_.data() + g.first, g.count);
}

}  // namespace quorvial::engine
