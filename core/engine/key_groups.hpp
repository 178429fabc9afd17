#pragma once
// Positions grouped by a text key, for the indexes an analysis builds once
// over tens of thousands of records: the keys lie end to end in one buffer
// and the positions in one list, found through an open-addressed table, so
// building takes no allocation per key and freeing it is a few frees.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::engine {

// A hash of a short key (an id, a name, a code: a few dozen bytes at most)
// read eight bytes at a time, with no call; its low bits are mixed well,
// as a table of a power of two slots takes a slot from them.
struct KeyHash {
  static std::uint64_t read8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t read4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }
  std::size_t operator()(std::string_view key) const noexcept {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t h = (n + 1) * kMul;
    for (; n > 8; p += 8, n -= 8) {
      h = (h ^ read8(p)) * kMul;
      h ^= h >> 29;
    }
    // The last one to eight bytes, as whole words that may overlap those
    // already taken (the length is in the hash).
    std::uint64_t last = 0;
    if (key.size() >= 8)
      last = read8(key.data() + key.size() - 8);
    else if (n >= 4)
      last = read4(p) | read4(p + n - 4) << 32;
    else if (n > 0)
      last = static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
             static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
             static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    h = (h ^ last) * kMul;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};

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
