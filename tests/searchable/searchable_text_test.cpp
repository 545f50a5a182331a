// The searchable text of a stored text: held against the literal string
// transforms on random texts, and its structure (heading, verse lines,
// paragraphs) and hit locator on small texts.
#include "text/searchable_text.h"

#include <gtest/gtest.h>

#include <random>

#include "reference_transforms.h"
#include "text/fold.h"
#include "text/index_unit.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Random texts built from every construct, well-formed or not, must give the
// searchable text of the literal string transforms, cut into the units the
// index cuts that text into, with every code unit traced to a stored
// character that holds it.
TEST(SearchableTextTest, RandomTexts_AgreeWithTheStringTransforms) {
  const std::u16string pieces[] = {
      u"甲", u"乙", u"丙", u"乾", u"a", u">", u"#", u"[", u"]", u"*", u"\U00020000", u"、", u"，",
      u"¤~", u"¤p", u"¤^", u"¤L0001a01¤L", u"¤L", u"¤#", u"§#", u"¤|", u"§|", u"¤@", u"§@",
      u"¤u", u"§u", u"¤%", u"§%", u"¤X", u"§X", u"¤g", u"§g", u"¤l", u"§l", u"¤G", u"§G",
      u"¤d", u"§d", u"¤&", u"§&", u"¤s", u"§s", u"¤r", u"§r", u"¤", u"§", u"¤z", u"[Nos.1-2]", u"\\"};
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    for (size_t n = length(rng); n > 0; --n) text += pieces[pick(rng)];
    const std::u16string want = reference::searchable(text);
    const SearchableText got(text);
    ASSERT_EQ(got.text(), want) << to_utf8(text);
    ASSERT_EQ(searchable_string(text), fold(want)) << to_utf8(text);
    ASSERT_EQ(strip_markup(text), reference::strip(text)) << to_utf8(text);
    const std::vector<std::u16string> units = unit_strings(fold(want));
    ASSERT_EQ(got.unit_count(), units.size()) << to_utf8(text);
    for (size_t p = 0; p < units.size(); ++p) ASSERT_EQ(got.folded_unit(p), units[p]) << to_utf8(text);
    ASSERT_EQ(got.sources().size(), want.size());
    for (size_t j = 0; j < want.size(); ++j) {
      ASSERT_LT(got.sources()[j], text.size());
      const char16_t stored = text[got.sources()[j]];
      // A "\" stands for the "¤" of a line marker (or is one, in a line's identifier).
      ASSERT_TRUE(stored == want[j] || (want[j] == u'\\' && stored == u'\u00A4')) << to_utf8(text);
      if (j > 0) {
        ASSERT_LT(got.sources()[j - 1], got.sources()[j]);
      }
    }
  }
}

// The structure as one string: paragraphs joined by "/", verse lines by ",",
// the title closed by "》" and the byline by "】" (when there is one).
std::string structure(const SearchableText& t) {
  std::u16string out;
  size_t line = 0, paragraph = 0;
  for (size_t p = 0; p < t.unit_count(); ++p) {
    if (p > 0 && p == t.title_end()) out += u"》";
    if (p > 0 && p == t.body_start() && t.body_start() > t.title_end()) out += u"】";
    const bool starts_paragraph = paragraph < t.paragraph_starts().size() && t.paragraph_starts()[paragraph] == p;
    const bool starts_line = line < t.line_starts().size() && t.line_starts()[line] == p;
    if (p > 0 && starts_paragraph) out += u"/";
    else if (p > 0 && starts_line) out += u",";
    paragraph += starts_paragraph;
    line += starts_line;
    out += t.unit(p);
  }
  if (t.unit_count() > 0 && t.title_end() == t.unit_count()) out += u"》";
  return to_utf8(out);
}

struct StructureCase {
  const char* name;
  const char* stored;
  const char* structure;
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class StructureTest : public ::testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, FindsTheHeadingTheVerseLinesAndTheParagraphs) {
  EXPECT_EQ(structure(SearchableText(from_utf8(GetParam().stored))), GetParam().structure);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StructureTest,
    ::testing::Values(
        StructureCase{"TitleBylineBody",
                      "¤L0006b15¤L¤@詠弓§@¤^¤L0006b16¤L¤|【唐】李世民§|¤^"
                      "¤L0006b17¤L上弦明月半，激箭流星遠。落雁帶書驚，啼猿映枝轉。¤^",
                      "詠弓》/唐李世民】/上弦明月半,激箭流星遠,落雁帶書驚,啼猿映枝轉"},
        // A title printed over two lines is one paragraph; the biography
        // note of a byline is not text; a second note-size paragraph (a
        // preface) is body.
        StructureCase{"WrappedTitleNoteAndPreface",
                      "¤L0001a01¤L¤@一二§@¤L0001a02¤L¤@三§@¤^¤L0001a03¤L¤|【宋】某§|¤#[傳]#某，字某。§#¤^"
                      "¤L0001a04¤L¤|序文，序§|¤^¤L0001a05¤L正文。¤^",
                      "一二三》/宋某】/序文,序/正文"},
        StructureCase{"NoByline", "¤@題§@¤^甲乙，丙丁。¤^", "題》/甲乙,丙丁"},
        StructureCase{"NoteSizeWithoutTitleIsBody", "¤|注文§|¤^甲乙¤^", "注文/甲乙"},
        StructureCase{"TitleOnly", "¤@題目§@¤^", "題目》"},
        StructureCase{"TitleRunningIntoBodyIsNoHeading", "¤@題§@正文。¤^", "題正文"},
        // A clause mark before a printed-line marker still ends the verse
        // line; the enumeration comma, quotation marks and a note's
        // content do not.
        StructureCase{"WhatEndsAVerseLine",
                      "于赫汤孙¤L0001a06¤L！穆穆厥声，念去去、千里「煙波」¤#注#內，容§#暮靄。",
                      "于赫汤孙,穆穆厥声,念去去千里煙波注暮靄"},
        StructureCase{"ParagraphMarks", "甲¤p乙¤p丙¤g丁§g戊¤^己", "甲/乙/丙/丁/戊/己"},
        StructureCase{"Empty", "，。¤^", ""}),
    [](const ::testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

TEST(SearchableTextTest, PlaceOfAUnit_IsTitleBylineOrBody) {
  const SearchableText t(from_utf8("¤@題§@¤^¤|【唐】某§|¤^正文"));
  EXPECT_EQ(t.place_of(0), TextPlace::kTitle);
  EXPECT_EQ(t.place_of(1), TextPlace::kByline);
  EXPECT_EQ(t.place_of(2), TextPlace::kByline);
  EXPECT_EQ(t.place_of(3), TextPlace::kBody);
}

struct LocateCase {
  const char* name;
  std::u16string text, term;
  std::vector<std::tuple<uint32_t, int32_t, std::u16string>> hits;  // unit, offset, label
};

void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.name; }

class LocateHitsTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateHitsTest, FindsEveryOccurrenceWithItsLineLabel) {
  const LocateCase& c = GetParam();
  const SearchableText text(c.text);
  std::vector<std::tuple<uint32_t, int32_t, std::u16string>> got;
  for (uint32_t p : find_term(text, c.term)) got.emplace_back(p, text.offset_of(p), text.label_of(p));
  EXPECT_EQ(got, c.hits);
  const std::vector<HitRecord> located = locate_hits(c.text, c.term);
  ASSERT_EQ(located.size(), got.size());
  for (size_t i = 0; i < located.size(); ++i) {
    EXPECT_EQ(located[i].offset, std::get<1>(got[i]));
    EXPECT_EQ(located[i].label, std::get<2>(got[i]));
    EXPECT_EQ(text.unit_at(text.line_of(std::get<0>(got[i])), located[i].offset), std::get<0>(got[i]));
  }
}

const std::u16string kBlank(7, u' ');

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateHitsTest,
    ::testing::Values(
        LocateCase{"Overlapping", u"一一一", u"一一", {{0, 0, kBlank}, {1, 1, kBlank}}},
        LocateCase{"NoMarkersCountFromTheStart", u"甲，乙甲", u"甲", {{0, 0, kBlank}, {2, 2, kBlank}}},
        LocateCase{"EveryHitOfALineTakesItsLabel", u"¤L0001a01¤L明月，明月¤L0001a02¤L明月", u"明月",
                   {{0, 0, u"0001a01"}, {2, 2, u"0001a01"}, {4, 0, u"0001a02"}}},
        LocateCase{"AcrossALineMarker", u"¤L0001a01¤L床前明¤L0001a02¤L月光", u"明月", {{2, 2, u"0001a01"}}},
        LocateCase{"FoldedText", u"來者春風", u"春风", {{2, 2, kBlank}}},
        LocateCase{"MarkupIsNotSearched", u"¤@題§@¤#注#明月§#明¤X月>日§X", u"明日", {{2, 2, kBlank}}},
        // A group is one unit: found whole, never by a piece of it; its
        // code units count in the offsets after it.
        LocateCase{"GroupWhole", u"甲[乙*丙]丁", u"[乙*丙]丁", {{1, 1, kBlank}}},
        LocateCase{"NotInsideAGroup", u"甲[乙*丙]丁", u"乙", {}},
        LocateCase{"AfterAReferenceGroup", u"¤L0001a01¤L甲[Nos.1-2]乙丙", u"乙丙", {{2, 10, u"0001a01"}}},
        LocateCase{"SurrogatePairIsOneUnit", u"甲\U00020000乙", u"\U00020000乙", {{1, 1, kBlank}}},
        LocateCase{"LongIdentifierKeepsItsLastSeven", u"¤LT010001a01¤L甲", u"甲", {{0, 0, u"0001a01"}}},
        LocateCase{"Absent", u"¤L0001a01¤L明日", u"明月", {}},
        LocateCase{"TermWithLineMark", u"¤L0001a01¤L明", u"\\明", {}},
        LocateCase{"EmptyTerm", u"明", u"", {}}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvel
