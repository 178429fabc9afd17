#pragma once
// Writing record JSON straight into one string. Large files hold hundreds of
// thousands of records, and building a JSON tree of them first costs several
// times the file's size in memory and most of the time. The text is what
// dumpJson would give for the same values (escapes and the replacement of
// invalid UTF-8 included), with the fields in the order they are written.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/readers/issue.hpp"
#include "core/readers/json.hpp"
#include "core/readers/money.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers::jsonout {

inline void putText(std::string& o, std::string_view s) {
  bool plain = true;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    o += '"';
    o += s;
    o += '"';
  } else {
    // Escapes and the replacement of invalid UTF-8 exactly as dumpJson does.
    o += dumpJson(nlohmann::json(std::string(s)));
  }
}

inline void putInt(std::string& o, std::int64_t v) {
  o += std::to_string(v);
}
inline void putBool(std::string& o, bool v) {
  o += v ? "true" : "false";
}

// Writes the braces and the commas between fields.
class Obj {
 public:
  explicit Obj(std::string& o) : o_(o) { o_ += '{'; }
  ~Obj() { o_ += '}'; }
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;

  std::string& key(std::string_view name) {
    if (!first_) o_ += ',';
    first_ = false;
    o_ += '"';
    o_ += name;
    o_ += "\":";
    return o_;
  }
  void text(std::string_view name, std::string_view v) { putText(key(name), v); }
  void integer(std::string_view name, std::int64_t v) { putInt(key(name), v); }
  void boolean(std::string_view name, bool v) { putBool(key(name), v); }

 private:
  std::string& o_;
  bool first_ = true;
};

template <typename T, typename Put>
void putList(std::string& o, const std::vector<T>& items, Put put) {
  o += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) o += ',';
    put(o, items[i]);
  }
  o += ']';
}

inline void putTexts(std::string& o, const std::vector<std::string>& items) {
  putList(o, items, [](std::string& out, const std::string& s) { putText(out, s); });
}

inline void putIssue(std::string& o, const Issue& i) {
  Obj j(o);
  j.text("severity", i.severity);
  j.text("code", i.code);
  j.text("message", i.message);
  if (i.segmentIndex) j.integer("segmentIndex", *i.segmentIndex);
  if (i.hint) j.text("hint", *i.hint);
}

inline void putIssues(std::string& o, const std::vector<Issue>& issues) {
  putList(o, issues, putIssue);
}

inline void putName(std::string& o, const PersonName& n) {
  Obj j(o);
  j.text("last", n.last);
  j.text("first", n.first);
  j.text("middle", n.middle);
  j.text("idQualifier", n.idQualifier);
  j.text("id", n.id);
}

inline void putOptionalName(std::string& o, const std::optional<PersonName>& n) {
  if (n)
    putName(o, *n);
  else
    o += "null";
}

inline void putOptionalCents(std::string& o, const std::optional<Cents>& c) {
  if (c)
    putInt(o, *c);
  else
    o += "null";
}

// The tree form of a record, read back from the text `Put` writes, so the
// two forms never disagree.
template <typename T, void (*Put)(std::string&, const T&)>
void viaText(nlohmann::json& j, const T& value) {
  std::string text;
  Put(text, value);
  j = nlohmann::json::parse(text);
}

}  // namespace quorvial::readers::jsonout
