#pragma once
// Positions grouped by a text key, for the indexes an analysis builds once
// over tens of thousands of records: the keys lie end to end in one buffer
// and the positions in one list, found through an open-addressed table, so
// building takes no allocation per key and freeing it is a few frees.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::engine {

class KeyGroups {
 public:
  using Positions = std::span<const std::uint32_t>;
  static constexpr std::int32_t kNone = -1;

  // `expected` is how many positions will be added (a hint).
  explicit KeyGroups(std::size_t expected = 0);

  // Adds a position under a key; the positions of one key keep the order
  // they were added in. Only before `finish`.
  void add(std::string_view key, std::uint32_t position);
  // Groups what was added; lookups work from then on.
  void finish();

  // The group of a key, or kNone.
  std::int32_t find(std::string_view key) const;
  // The positions of a group, or none for kNone.
  Positions positions(std::int32_t group) const;
  Positions hits(std::string_view key) const { return positions(find(key)); }
  std::size_t groups() const { return groups_.size(); }

 private:
  struct Group {
    std::size_t hash;
    std::uint32_t keyAt;
    std::uint32_t keyLength;
    std::uint32_t first;
    std::uint32_t count;
  };
  std::string_view keyOf(const Group& g) const {
    return std::string_view(keys_).substr(g.keyAt, g.keyLength);
  }
  // The slot holding the key, or the empty slot where it would go.
  std::size_t slotOf(std::string_view key, std::size_t hash) const;
  void grow();

  std::string keys_;
  std::vector<Group> groups_;
  std::vector<std::int32_t> slots_;  // a group, or kNone; a power of two long
  // While adding: each added position and its group.
  std::vector<std::uint32_t> addedPositions_;
  std::vector<std::uint32_t> addedGroups_;
  std::vector<std::uint32_t> positions_;  // by group, once finished
};

}  // namespace quorvial::engine
