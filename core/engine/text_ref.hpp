#pragma once
// A text an analysis record shows: either a view of text that outlives the
// record (a field of the records read from a file, a literal) or a text of
// its own, shared by the record's copies. The analysis builds its lines out
// of the loaded records, so most of their texts are views and cost no copy.
// It is a pointer and a length (8 bytes in the WebAssembly build, a third of
// a string there): a line's texts are most of the memory a first analysis
// touches.
#include <atomic>
#include <cstdint>
#include <new>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvial::engine {

class TextRef {
 public:
  TextRef() = default;
  // A text of its own.
  explicit TextRef(std::string_view text) { own(text); }
  explicit TextRef(const std::string& text) { own(text); }
  // A literal: it lives as long as the program.
  TextRef(const char* literal)  // NOLINT(google-explicit-constructor)
      : data_(literal),
        size_(static_cast<std::uint32_t>(std::char_traits<char>::length(literal))) {}

  // A view of text that outlives every copy of this one.
  static TextRef view(std::string_view text) {
    TextRef ref;
    ref.data_ = text.data();
    ref.size_ = static_cast<std::uint32_t>(text.size());
    return ref;
  }

  TextRef(const TextRef& other) : data_(other.data_), size_(other.size_) {
    if (owned()) ++block()->refs;
  }
  TextRef(TextRef&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  TextRef& operator=(const TextRef& other) {
    if (this != &other) {
      TextRef copy(other);
      swap(copy);
    }
    return *this;
  }
  TextRef& operator=(TextRef&& other) noexcept {
    TextRef taken(std::move(other));
    swap(taken);
    return *this;
  }
  TextRef& operator=(const std::string& text) { return *this = TextRef(text); }
  TextRef& operator=(const char* literal) { return *this = TextRef(literal); }
  ~TextRef() { release(); }

  std::string_view str() const { return {data_, length()}; }
  operator std::string_view() const { return str(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return length() == 0; }
  std::size_t size() const { return length(); }
  const char* data() const { return data_; }
  char operator[](std::size_t i) const { return data_[i]; }

  friend bool operator==(const TextRef& a, const TextRef& b) { return a.str() == b.str(); }
  // Against any other text (a string, a literal, a record's short text).
  template <typename Text>
  requires(!std::is_same_v<Text, TextRef> &&
           std::is_convertible_v<const Text&, std::string_view>) friend bool
  operator==(const TextRef& a, const Text& b) {
    return a.str() == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const TextRef& t) { return out << t.str(); }

 private:
  // A text of its own lives after a count of the TextRefs that hold it.
  struct Block {
    std::atomic<std::size_t> refs;
  };
  static constexpr std::uint32_t kOwned = 0x80000000u;

  bool owned() const { return (size_ & kOwned) != 0; }
  std::size_t length() const { return size_ & ~kOwned; }
  Block* block() const {
    return reinterpret_cast<Block*>(const_cast<char*>(data_) - sizeof(Block));
  }
  void own(std::string_view text) {
    if (text.size() >= kOwned) throw std::length_error("text too long for an analysis record");
    char* memory = static_cast<char*>(::operator new(sizeof(Block) + text.size()));
    new (memory) Block{{1}};
    char* chars = memory + sizeof(Block);
    std::char_traits<char>::copy(chars, text.data(), text.size());
    data_ = chars;
    size_ = static_cast<std::uint32_t>(text.size()) | kOwned;
  }
  void release() {
    if (owned() && --block()->refs == 0) {
      Block* b = block();
      b->~Block();
      ::operator delete(static_cast<void*>(b));
    }
  }
  void swap(TextRef& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  const char* data_ = nullptr;
  std::uint32_t size_ = 0;  // the length, and kOwned for a text of its own
};

inline void to_json(nlohmann::json& j, const TextRef& t) {
  j = std::string(t.str());
}

inline std::string operator+(std::string a, const TextRef& b) {
  return a.append(b.str());
}
inline std::string operator+(const TextRef& a, std::string_view b) {
  std::string out(a.str());
  return out.append(b);
}

}  // namespace quorvial::engine

template <>
struct std::hash<quorvial::engine::TextRef> {
  std::size_t operator()(const quorvial::engine::TextRef& t) const noexcept {
    return std::hash<std::string_view>()(t.str());
  }
};
