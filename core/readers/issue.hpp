#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvial::readers {

// How grave a defect is; the readers give only these two.
enum class Severity { error, warning };

// The one place a severity becomes text: the JSON the page and the command
// line read.
constexpr std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
  }
  return "error";
}

// A defect found while reading; readers note it and go on.
struct Issue {
  Severity severity = Severity::error;
  std::string code;
  std::string message;
  std::optional<int> segmentIndex;
  std::optional<std::string> hint;

  bool operator==(const Issue&) const = default;
};

inline Issue makeIssue(Severity severity, std::string code, std::string message,
                       std::optional<int> segmentIndex = std::nullopt,
                       std::optional<std::string> hint = std::nullopt) {
  return Issue{severity, std::move(code), std::move(message), segmentIndex, std::move(hint)};
}

}  // namespace quorvial::readers
