/*
 * Expands a compact code list into single codes, in the order written, by splitting at commas,
 * trimming spaces and counting through the ranges. Empty items are dropped, so a trailing comma
 * does no harm.
 */
#pragma once
// Reads code lists written the way the code references print them:
// "1, 2, M10 to M32, MA07 to MA10".
#include <string>
#include <vector>

namespace quorvial::codes::testing {

inline std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(' ');
  auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline std::vector<std::string> expandCodes(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = trimmed(list.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;
    std::size_t to = item.find(" to ");
    if (to == std::string::npos) {
      out.push_back(item);
      continue;
    }
    std::string first = item.substr(0, to), last = item.substr(to + 4);
    // The digit position of the first end also cuts the second, so both ends need the same prefix.
    // "MA07 to MA10" gives prefix MA and the numbers 7 to 10; padding turns 7 into "07" and leaves
    // 10 alone.
    std::size_t digits = first.find_first_of("0123456789");
    std::string prefix = first.substr(0, digits);
    std::size_t width = prefix == "MA" ? 2 : 0;  // MA codes keep two digits
    int lo = std::stoi(first.substr(digits)), hi = std::stoi(last.substr(digits));
    for (int n = lo; n <= hi; ++n) {
      std::string number = std::to_string(n);
      if (number.size() < width) number.insert(0, width - number.size(), '0');
      out.push_back(prefix + number);
    }
  }
  return out;
}

}  // namespace quorvial::codes::testing
