// Unit cutting, folding, query normalisation and the markup transforms: the
// forms a stored text and a query pass through before they meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/fold.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

std::u16string u(const char* utf8) { return from_utf8(utf8); }
std::string show(std::u16string_view s) { return to_utf8(s); }

// Units joined with "|", so a row of the table reads like the cut it expects.
std::string cut_view(std::u16string_view s) {
  std::string out;
  for (const std::u16string& unit : unit_strings(s)) {
    if (!out.empty()) out += "|";
    out += to_utf8(unit);
  }
  return out;
}

struct CutCase {
  const char* input;
  const char* units;
  size_t count;
};

TEST(IndexUnit, CutsByTheUnitRule) {
  const CutCase cases[] = {
      {"", "", 0},
      {"一二", "一|二", 2},
      {"一[木*目]二", "一|[木*目]|二", 3},   // composition is one unit
      {"[]一", "[|]|一", 3},                 // "]" right after "[": "[" alone
      {"[木[水*目]", "[|木|[水*目]", 3},     // another "[" first: "[" alone
      {"[木*目", "[|木|*|目", 4},            // no "]": "[" alone
      {"一\\0001a01\\二", "一|二", 2},       // markup run yields nothing
      {"一\\二", "一|二", 2},                // unclosed "\" skipped by itself
      {"\\\\", "", 0},
      {"𠀀一", "𠀀|一", 2},                  // surrogate pair
      {"一]二", "一|]|二", 3},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(cut_view(u(c.input)), c.units);
    EXPECT_EQ(unit_count(u(c.input)), c.count);
  }
}

TEST(IndexUnit, UnpairedSurrogatesAreUnitsOfTheirOwn) {
  std::u16string s = {0xD840, u'一', 0xDC00, 0xDC00, 0xD840};
  EXPECT_EQ(unit_count(s), 5u);
  std::vector<UnitSpan> spans = cut_units(s);
  for (size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(spans[i].length, 1u);
}

TEST(IndexUnit, ManyOpenBracketsCutInLinearTime) {
  std::u16string s(200000, u'[');
  s += u"]";
  EXPECT_EQ(unit_count(s), 200001u);
}

TEST(Fold, KnownTraditionalFormsFoldToSimplified) {
  EXPECT_EQ(show(fold(u("並乾亂來個們傳兒內兩"))), "并干乱来个们传儿内两");
  EXPECT_EQ(show(fold(u("春風"))), "春风");
  EXPECT_EQ(show(fold(u("薴"))), "苎");  // a chain in the source data, followed to its end
  EXPECT_EQ(show(fold(u("abc。一"))), "abc。一");
}

TEST(Fold, TableIsIdempotentAndStaysInOneCodeUnit) {
  size_t changed = 0;
  for (size_t i = 0; i < kFoldTableSize; ++i) {
    const char16_t c = static_cast<char16_t>(kFoldFirst + i);
    const char16_t once = fold_unit(c);
    EXPECT_EQ(fold_unit(once), once) << "U+" << std::hex << int(c);
    EXPECT_FALSE(once >= 0xD800 && once <= 0xDFFF);
    if (once != c) ++changed;
  }
  EXPECT_EQ(changed, 2920u);
  EXPECT_EQ(fold_unit(0x4DFF), 0x4DFF);
  EXPECT_EQ(fold_unit(0xA000), 0xA000);
}

struct NormaliseCase {
  const char* term;
  const char* normalised;
};

TEST(NormaliseQuery, KeepsTheSearchAlphabetOnly) {
  const NormaliseCase cases[] = {
      {"", ""},
      {"，。！？abc 123", ""},                   // punctuation and ASCII only
      {"乾 坤", "干坤"},                          // folded, space dropped
      {"a一b、二", "一二"},
      {"一[木*目]二", "一[木*目]二"},             // composition kept whole
      {"一[木/目]", "一[木/目]"},
      {"一[乾-目]", "一[干-目]"},                 // groups are folded too
      {"一[cf.木*目]二", "一二"},                 // a reference, dropped whole
      {"一[No.5*]二", "一二"},
      {"一[Nos.1-2]二", "一[Nos.1-2]二"},          // "Nos." is not "No.": kept, as the index holds it
      {"一[a*b]二", "一二"},                      // letter "a"
      {"一[木目]二", "一二"},                     // no composition sign
      {"一[二", "一二"},                          // "[" with no "]" dropped alone
      {"¤L0001a01¤L一", "¤L0001a01¤L一"},         // line-marker span kept as written
      {"¤L0001a01一", "一"},                      // unpartnered: markup like any other
      {"𠀀一", "𠀀一"},                          // surrogate pairs are in the alphabet
      {"かな一ｱ", "一"},                          // kana and half-width forms dropped
      {"⺀⺁", "⺁"},                                // U+2E80 is out, U+2E81 in
  };
  for (const NormaliseCase& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(show(normalise_query(u(c.term))), c.normalised);
  }
}

TEST(NormaliseQuery, HostileTermsAreSafe) {
  std::u16string lone = {0xD800, u'a', 0xDFFF};
  EXPECT_EQ(normalise_query(lone), (std::u16string{0xD800, 0xDFFF}));
  std::u16string brackets(10000, u'[');
  EXPECT_EQ(normalise_query(brackets), u"");
  std::u16string marks;
  for (int i = 0; i < 5000; ++i) marks += u"\u00A4L";
  EXPECT_EQ(normalise_query(marks), marks);  // pairs of line marks are empty spans
}

struct StripCase {
  const char* stored;
  const char* stripped;
};

TEST(StripMarkup, KeepsTheSearchableContent) {
  const StripCase cases[] = {
      {"甲¤~乙", "乙"},
      {"甲¤^乙", "甲乙"},
      {"甲¤&乙", "甲乙"},
      {"甲¤#注#很長的注文§#乙", "甲注乙"},          // label kept, content dropped
      {"甲¤#[1]#注文§#乙", "甲乙"},                  // label beginning with "[": nothing
      {"甲¤##注文§#乙", "甲乙"},                     // empty label
      {"甲¤X乙>丙§X丁", "甲丙丁"},                   // revised reading only
      {"甲¤X乙§X丁", "甲丁"},                        // no ">": nothing of the reading
      {"甲¤|乙¤|丙§|丁§|戊", "甲乙丙丁戊"},          // nested note-size spans
      {"甲¤@題¤u上§u§@乙", "甲題¤u上§u乙"},          // "¤u" left for the reduction
      {"¤g甲¤l乙§l§g丙", "甲乙丙"},
      {"甲¤G圖§G乙¤s式§s丙", "甲乙丙"},
      {"甲¤%藍§%乙", "甲藍乙"},
      {"甲¤L0001a01¤L乙", "甲¤L0001a01¤L乙"},        // line markers stay
      {"甲¤|乙", "甲乙"},                            // missing close: runs to the end
      {"甲¤#注", "甲注"},
      {"甲¤X乙>丙", "甲丙"},
      {"甲¤G圖", "甲"},
      {"甲§|乙¤", "甲§|乙¤"},                         // stray closing marker, trailing "¤"
      {"甲¤Q乙", "甲¤Q乙"},                           // unknown code: ordinary text
      {"¤#¤|注§|#內容§#乙", "注乙"},                  // a label is stripped too
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(show(strip_markup(u(c.stored))), c.stripped);
  }
}

TEST(StripMarkup, DeepNestingDoesNotExhaustTheStack) {
  std::u16string s;
  for (int i = 0; i < 5000; ++i) s += u"\u00A4|";
  s += u"一";
  for (int i = 0; i < 5000; ++i) s += u"\u00A7|";
  std::u16string r = strip_markup(s);
  EXPECT_NE(r.find(u'一'), std::u16string::npos);
}

TEST(SearchableString, LineMarkersBecomeBackslashesAroundTheirIdentifier) {
  EXPECT_EQ(show(searchable_string(u("¤L0001a01¤L一二"))), "\\0001a01\\一二");
  EXPECT_EQ(show(searchable_string(u("一¤¤L¤"))), "一");  // no partner: no span
  EXPECT_EQ(unit_count(searchable_string(u("¤L0001a01¤L一二"))), 2u);
}

}  // namespace
}  // namespace corvel
