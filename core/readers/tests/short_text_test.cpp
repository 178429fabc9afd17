#include "core/readers/short_text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvial::readers {
namespace {

// Both sizes, on either side of their inline limits.
template <class Text>
void holdsTextsThroughCopiesAndMoves() {
  const std::size_t limit = Text::kInline;
  // Every inline length, of distinct bytes, reads back as written.
  const std::string distinct = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t n = 0; n <= limit; ++n) {
    const std::string text = distinct.substr(0, n);
    EXPECT_EQ(Text(text).view(), text);
    Text assigned("x");
    assigned = Text(text);
    EXPECT_EQ(assigned, text);
  }
  // A full-length text ending in a byte that cannot end UTF-8 goes to the
  // heap; so does one ending in a lead byte of a sequence.
  for (std::string text :
       {std::string(), std::string("CO"), std::string(limit - 1, 'd'), std::string(limit, 'a'),
        std::string(limit - 1, 'e') + "\xC3", std::string(limit - 1, 'f') + "\xFF",
        std::string(limit + 1, 'b'), std::string(300, 'c')}) {
    SCOPED_TRACE(text.size());
    Text t(text);
    EXPECT_EQ(t.size(), text.size());
    EXPECT_EQ(t, text);
    Text copy = t;
    Text moved = std::move(copy);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    copy = moved;               // assign into a moved-from text
    copy = copy;                // and onto itself
    EXPECT_EQ(copy, text);
    moved = Text("short");  // a long text replaced by a short one frees its block
    EXPECT_EQ(moved, "short");
    EXPECT_EQ(std::string(copy), text);
    copy.clear();
    EXPECT_TRUE(copy.empty());
  }
}

TEST(ShortText, HoldsTextsEitherSideOfTheInlineLimitThroughCopiesAndMoves) {
  holdsTextsThroughCopiesAndMoves<ShortText>();
  holdsTextsThroughCopiesAndMoves<ShortCode>();
  holdsTextsThroughCopiesAndMoves<KeptText>();
}

TEST(KeptText, ViewsOnlyInsideTheKeptTextAndCopiesNeverView) {
  const std::string kept = "CLP*CONTROL-NUMBER-0001*1~" + std::string(300, 'z');
  const std::string_view whole(kept);
  const std::string elsewhere = "CONTROL-NUMBER-0001";
  struct Case {
    std::string_view text;
    bool viewed;
  };
  const Case cases[] = {
      {whole.substr(4, 19), true},            // a control number as read
      {whole.substr(0, 255), true},           // the longest view
      {whole.substr(0, 256), false},          // longer: a block of its own
      {whole.substr(4, 7), false},            // short enough to stand inline
      {whole.substr(4, 0), false},            // empty
      {std::string_view(elsewhere), false},   // not in the kept text
      {whole.substr(whole.size() - 8), true}  // ending where the kept text does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    KeptText t = KeptText::viewing(c.text, whole);
    EXPECT_EQ(t.viewed(), c.viewed);
    EXPECT_EQ(t, c.text);
    EXPECT_EQ(t.size(), c.text.size());
    if (c.viewed) EXPECT_EQ(t.data(), c.text.data());
    KeptText copy = t;
    EXPECT_FALSE(copy.viewed());
    EXPECT_EQ(copy, t);
    KeptText moved = std::move(t);
    EXPECT_EQ(moved.viewed(), c.viewed);
    EXPECT_EQ(moved, c.text);
    moved = copy;
    EXPECT_FALSE(moved.viewed());
    EXPECT_EQ(moved, c.text);
  }
  // Nothing outside the kept text is viewed, even just past its end.
  EXPECT_FALSE(KeptText::viewing(whole.substr(whole.size() - 8), whole.substr(0, whole.size() - 1))
                   .viewed());
  KeptText viewed = KeptText::viewing(whole.substr(4, 19), whole);
  EXPECT_EQ("Claim " + viewed + ":", "Claim CONTROL-NUMBER-0001:");
  EXPECT_EQ(nlohmann::json(viewed).get<KeptText>(), viewed);
}

TEST(ShortCode, ConvertsAndComparesWithShortText) {
  for (std::string text : {std::string("45"), std::string(7, 'x'), std::string(20, 'y')}) {
    SCOPED_TRACE(text.size());
    ShortCode code(text);
    ShortText wide(code);
    ShortCode back(wide);
    EXPECT_TRUE(code == wide && wide == code && back == code && !(wide < code));
    EXPECT_EQ("CARC " + code, "CARC " + text);
    EXPECT_EQ(nlohmann::json(code).get<ShortCode>(), code);
  }
  EXPECT_TRUE(ShortCode("CO") < ShortText("PR"));
}

TEST(ShortText, ComparesAndOrdersLikeItsText) {
  ShortText a("99213"), b("99214"), longer("a text longer than fifteen");
  EXPECT_TRUE(a == "99213" && "99213" == a && a == std::string("99213") &&
              a == std::string_view("99213"));
  EXPECT_TRUE(a < b && b > a && a != b && a < std::string("99214"));
  EXPECT_TRUE(longer == std::string("a text longer than fifteen"));
  std::map<ShortText, int> byCode{{b, 2}, {a, 1}};
  EXPECT_EQ(byCode.begin()->first, "99213");
  EXPECT_EQ("Claim " + a + ":" + b, "Claim 99213:99214");
  EXPECT_EQ(nlohmann::json(longer).dump(), R"("a text longer than fifteen")");
}

TEST(DateText, HoldsDatesAndAnyOtherTextThroughCopiesAndMoves) {
  // Dates of the shape share the process's copy of their text; every other
  // text (a month or day out of range, another shape) is owned as written.
  for (std::string text :
       {std::string(), std::string("2024-01-05"), std::string("0000-01-01"),
        std::string("9999-12-31"), std::string("2024-02-30"), std::string("2024-13-01"),
        std::string("2024-00-10"), std::string("2024-01-32"), std::string("20240105"),
        std::string("2024-1-05"), std::string("2024-01-05 and more")}) {
    SCOPED_TRACE(text);
    DateText d(text);
    EXPECT_EQ(d.size(), text.size());
    EXPECT_EQ(d, text);
    EXPECT_EQ(std::string(d), text);
    DateText copy = d;
    DateText moved = std::move(copy);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from date is empty
    copy = moved;
    copy = copy;
    EXPECT_EQ(copy, d);
    EXPECT_EQ(copy, ShortText(text));
    EXPECT_EQ(nlohmann::json(copy).get<DateText>(), d);
    moved = DateText("2023-12-31");
    EXPECT_EQ(moved, "2023-12-31");
    copy.clear();
    EXPECT_TRUE(copy.empty());
  }
  EXPECT_EQ(DateText("2024-03-09").data(), DateText(std::string("2024-03-09")).data());
  EXPECT_TRUE(DateText("2024-01-05") < DateText("2024-01-06") && DateText() < "2024");
  EXPECT_EQ("DOS " + DateText("2024-01-05"), "DOS 2024-01-05");
}

// Both kinds of list, in a ShortText and in a RareText.
template <class List>
void keepsItemsInOrder() {
  const std::vector<std::string> items = {"25", "", std::string(200, 'x'), "59"};
  List list;
  for (const std::string& item : items) list.push_back(item);
  EXPECT_EQ(list.size(), items.size());
  EXPECT_EQ(list, items);
  EXPECT_EQ(list.texts(), items);
  EXPECT_EQ(list[2], items[2]);  // a length over 127 takes two bytes
  EXPECT_EQ(list.back(), "59");
  List copy = list;
  EXPECT_EQ(copy, list);
  EXPECT_NE(copy, (List{"25", "59"}));
  EXPECT_TRUE(List().empty());
  EXPECT_FALSE(List{""}.empty());  // one empty item is still an item
  EXPECT_EQ(nlohmann::json(List{"M15", "N130"}).dump(), R"(["M15","N130"])");
  EXPECT_EQ(nlohmann::json(List{"M15", "N130"}).get<List>(), (List{"M15", "N130"}));
}

TEST(CodeList, KeepsItemsInOrderWhateverTheirLength) {
  keepsItemsInOrder<CodeList>();
  keepsItemsInOrder<RareCodeList>();
}

TEST(RareCodeList, ConvertsToAndFromACodeList) {
  const CodeList modifiers{"25", "59"};
  RareCodeList rare;
  rare = modifiers;
  EXPECT_EQ(rare, modifiers.texts());
  // Where either may stand, the two read as a CodeList.
  const CodeList& either = rare.empty() ? modifiers : rare;
  EXPECT_EQ(either, modifiers);
  EXPECT_EQ(RareCodeList(CodeList{}), RareCodeList());
}

// Counts the live instances, to catch an element destroyed twice or never.
struct Counted {
  static inline int alive = 0;
  std::string value;
  explicit Counted(std::string v) : value(std::move(v)) { ++alive; }
  Counted(const Counted& o) : value(o.value) { ++alive; }
  Counted(Counted&& o) noexcept : value(std::move(o.value)) { ++alive; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --alive; }
  bool operator==(const Counted&) const = default;
};

TEST(CodeTriple, HoldsThreeTextsInlineOrInABlockThroughCopiesMovesAndChanges) {
  // Inline up to ten bytes in all (a nibble's length for each of the first
  // two), a block past that: every side of the limit, empty texts included.
  struct Case {
    std::string a, b, c;
  };
  for (const Case& t : std::vector<Case>{{"", "", ""},
                                         {"CO", "45", ""},
                                         {"PR", "253", "12.5"},
                                         {"", "", std::string(10, 'q')},
                                         {std::string(10, 'g'), "", ""},
                                         {"OA", "B13", "123456"},
                                         {"OA", "B13", "1234567"},
                                         {"", std::string(11, 'r'), ""},
                                         {"CO", "45", std::string(300, 'x')}}) {
    SCOPED_TRACE(t.a + "|" + t.b + "|" + t.c);
    CodeTriple triple(t.a, t.b, t.c);
    auto holds = [&](const CodeTriple& x) {
      EXPECT_EQ(x.get(0), t.a);
      EXPECT_EQ(x.get(1), t.b);
      EXPECT_EQ(x.get(2), t.c);
    };
    holds(triple);
    CodeTriple copy = triple;
    holds(copy);
    CodeTriple moved = std::move(copy);
    holds(moved);
    EXPECT_EQ(copy.get(0), "");  // NOLINT(bugprone-use-after-move): a moved-from triple is empty
    EXPECT_EQ(copy.get(2), "");
    copy = moved;
    copy = copy;
    holds(copy);
    // Changing one text keeps the others, whichever form either side takes.
    copy.set(2, "7");
    EXPECT_EQ(copy.get(0), t.a);
    EXPECT_EQ(copy.get(1), t.b);
    EXPECT_EQ(copy.get(2), "7");
    copy.set(2, t.c);
    holds(copy);
    copy.set(1, std::string(12, 'w'));
    EXPECT_EQ(copy.get(1), std::string(12, 'w'));
    EXPECT_EQ(copy.get(2), t.c);
  }
}

TEST(RareFields, ReadsDefaultsWithoutABlockAndComparesByTheFields) {
  struct Fields {
    ShortCode code;
    RareText text;
    bool operator==(const Fields&) const = default;
  };
  RareFields<Fields> none;
  EXPECT_TRUE(none.get().code.empty());
  RareFields<Fields> emptyBlock;
  emptyBlock.edit();
  EXPECT_EQ(none, emptyBlock);  // a block of empty fields is no different from none
  RareFields<Fields> filled;
  filled.edit().code = "99214";
  filled.edit().text = std::string(40, 'n');
  EXPECT_NE(filled, none);
  RareFields<Fields> copy = filled;
  filled.edit().code = "99215";  // the copy has fields of its own
  EXPECT_EQ(copy.get().code, "99214");
  EXPECT_EQ(copy.get().text, std::string(40, 'n'));
  copy = none;
  EXPECT_EQ(copy, none);
  RareFields<Fields> moved = std::move(filled);
  EXPECT_EQ(moved.get().code, "99215");
}

TEST(InlineList, GrowsPastItsInlineRoomAndCopiesAndMovesInBothStates) {
  {
    for (int n : {0, 1, 2, 3, 9}) {
      SCOPED_TRACE(n);
      InlineList<Counted, 2> list;
      for (int i = 0; i < n; ++i) list.emplace_back("item " + std::to_string(i));
      if (n == 0)
        list.push_back(Counted("x"));
      else
        list.push_back(list.front());  // an element of the list itself, as it grows
      ASSERT_EQ(list.size(), static_cast<std::size_t>(n + 1));
      for (int i = 0; i < n; ++i) EXPECT_EQ(list[i].value, "item " + std::to_string(i));
      InlineList<Counted, 2> copy = list;
      EXPECT_EQ(copy, list);
      InlineList<Counted, 2> moved = std::move(copy);
      EXPECT_EQ(moved, list);
      EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
      copy = moved;
      moved = InlineList<Counted, 2>{Counted("only")};
      EXPECT_EQ(moved.size(), 1u);
      EXPECT_EQ(copy, list);
    }
  }
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
}  // namespace quorvial::readers
