#pragma once
// A text an analysis record shows: either a view of text that outlives the
// record (a field of the records read from a file, a literal) or a text of
// its own, shared by the record's copies. The analysis builds its lines out
// of the loaded records, so most of their texts are views and cost no copy.
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvial::engine {

class TextRef {
 public:
  TextRef() = default;
  // A text of its own.
  explicit TextRef(std::string text) { own(std::move(text)); }
  // A literal: it lives as long as the program.
  TextRef(const char* literal) : view_(literal) {}  // NOLINT(google-explicit-constructor)

  // A view of text that outlives every copy of this one.
  static TextRef view(std::string_view text) {
    TextRef ref;
    ref.view_ = text;
    return ref;
  }

  TextRef& operator=(std::string text) {
    own(std::move(text));
    return *this;
  }
  TextRef& operator=(const char* literal) {
    own_.reset();
    view_ = literal;
    return *this;
  }

  std::string_view str() const { return view_; }
  operator std::string_view() const { return view_; }  // NOLINT(google-explicit-constructor)
  bool empty() const { return view_.empty(); }
  std::size_t size() const { return view_.size(); }
  const char* data() const { return view_.data(); }
  auto begin() const { return view_.begin(); }
  auto end() const { return view_.end(); }
  char operator[](std::size_t i) const { return view_[i]; }

  friend bool operator==(const TextRef& a, const TextRef& b) { return a.view_ == b.view_; }
  // Against any other text (a string, a literal, a record's short text).
  template <typename Text>
  requires(!std::is_same_v<Text, TextRef> &&
           std::is_convertible_v<const Text&, std::string_view>) friend bool
  operator==(const TextRef& a, const Text& b) {
    return a.view_ == std::string_view(b);
  }

  friend std::ostream& operator<<(std::ostream& out, const TextRef& t) { return out << t.view_; }

 private:
  void own(std::string text) {
    own_ = std::make_shared<const std::string>(std::move(text));
    view_ = *own_;
  }

  std::string_view view_;
  std::shared_ptr<const std::string> own_;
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
