#pragma once
// Reading back what a generated PDF shows: the texts of its text operations,
// in drawing order, unescaped (or cell by cell); and checks of its
// cross-reference table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvial::exports::testing {

inline std::vector<std::string> shownTexts(const std::string& pdf) {
  std::vector<std::string> texts;
  for (std::size_t at = pdf.find(" Td ("); at != std::string::npos;
       at = pdf.find(" Td (", at + 1)) {
    std::string text;
    for (std::size_t i = at + 5; i < pdf.size(); ++i) {
      if (pdf[i] == '\\' && i + 1 < pdf.size()) {
        text += pdf[++i];
      } else if (pdf[i] == ')') {
        break;
      } else {
        text += pdf[i];
      }
    }
    texts.push_back(text);
  }
  return texts;
}

// The texts as a reader takes them in: a table cell wrapped onto further
// lines (each 10.5 points below the last) reads as one text, its lines
// joined by a space.
inline std::vector<std::string> cellTexts(const std::string& pdf) {
  std::vector<std::string> cells;
  double last = -1;
  const std::vector<std::string> texts = shownTexts(pdf);
  std::size_t n = 0;
  for (std::size_t at = pdf.find(" Td ("); at != std::string::npos;
       at = pdf.find(" Td (", at + 1), ++n) {
    const std::size_t yStart = pdf.rfind(' ', at - 1) + 1;
    const double y = std::stod(pdf.substr(yStart, at - yStart));
    if (!cells.empty() && y == last - 10.5)
      cells.back() += " " + texts[n];
    else
      cells.push_back(texts[n]);
    last = y;
  }
  return cells;
}

inline bool shows(const std::string& pdf, const std::string& text) {
  const auto texts = cellTexts(pdf);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The text drawn right after `label` (the next cell of its row).
inline std::string after(const std::string& pdf, const std::string& label, int step = 1) {
  const auto texts = cellTexts(pdf);
  auto found = std::find(texts.begin(), texts.end(), label);
  if (found == texts.end() || texts.end() - found <= step) return "<" + label + " not found>";
  return *(found + step);
}

// Every cross-reference entry points at its object, and startxref at "xref".
inline void expectValidXref(const std::string& pdf) {
  const std::size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  std::size_t line = pdf.find('\n', xref + 5) + 1;  // after "0 N"
  const int count = std::stoi(pdf.substr(xref + 7));
  EXPECT_EQ(pdf.compare(line, 20, "0000000000 65535 f \n"), 0);
  for (int n = 1; n < count; ++n) {
    const std::string entry = pdf.substr(line + 20 * n, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    const std::string head = std::to_string(n) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << n;
  }
  EXPECT_TRUE(std::all_of(pdf.begin(), pdf.end(), [](char c) {
    return c == '\n' ||
           (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
  }));
}

}  // namespace quorvial::exports::testing
