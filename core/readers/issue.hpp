#pragma once
#include <optional>
#include <string>

namespace quorvial::readers {

// A defect found while reading; readers note it and go on.
struct Issue {
  std::string severity;  // "error" or "warning"
  std::string code;
  std::string message;
  std::optional<int> segmentIndex;
  std::optional<std::string> hint;

  bool operator==(const Issue&) const = default;
};

inline Issue makeIssue(std::string severity, std::string code, std::string message,
                       std::optional<int> segmentIndex = std::nullopt,
                       std::optional<std::string> hint = std::nullopt) {
  return Issue{std::move(severity), std::move(code), std::move(message), segmentIndex,
               std::move(hint)};
}

}  // namespace quorvial::readers
