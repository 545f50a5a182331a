// A hit found in the searchable text must be drawn on exactly the stored
// characters it was found in. The hits here come from the hit locator as
// the navigation model calls it, so the painting is checked end to end
// against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "recording_sink.h"
#include "corpus/results/hit_context.h"
#include "shell/script_choice.h"
#include "text/markup_formatter.h"
#include "text/search_alphabet.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using namespace formatter_colour;

struct Drawn {
  RecordingSink sink;
  HitState state;
  std::vector<int32_t> positions;  // what the pass returned for state.hits
};

Drawn draw(const std::u16string& text, const std::u16string& term, uint32_t current = 0,
           bool notes_open = false) {
  Drawn d;
  d.state.active = true;
  d.state.term = normalise_query(term);
  d.state.hits = locate_hits(text, d.state.term);
  d.state.current = current;
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  formatter.settings.notes_open_by_default = notes_open;
  d.positions = formatter.format(text, d.sink, &d.state);
  return d;
}

// The hit-coloured runs: "C:" for the current hit's colour, "O:" for the others.
std::string hit_runs(const RecordingSink& sink) {
  std::string out;
  for (const RecordedRun& run : sink.runs) {
    if (!run.coloured || run.back_rgb != kHitBack) continue;
    if (!out.empty()) out += " ";
    out += run.text_rgb == kCurrentHit         ? "C:"
           : run.text_rgb == kOtherHit         ? "O:"
           : run.text_rgb == kCurrentDiffering ? "D:"
           : run.text_rgb == kOtherDiffering   ? "d:"
                                               : "?:";
    out += to_utf8(run.text);
  }
  return out;
}

struct HitCase {
  const char* name;
  const char* text;
  const char* term;
  const char* drawn;                 // hit_runs notation
  std::vector<int32_t> positions;    // display position of every hit
  bool notes_open = false;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitDrawingTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitDrawingTest, DrawsTheFoundCharacters) {
  const HitCase& c = GetParam();
  const std::u16string text = from_utf8(c.text);
  Drawn d = draw(text, from_utf8(c.term), 0, c.notes_open);
  EXPECT_EQ(hit_runs(d.sink), c.drawn) << c.text;
  EXPECT_EQ(d.positions, c.positions);

  // Hits only colour: the text reads the same without a search term.
  MarkupFormatter plain;
  plain.settings.data_folder = "/data";
  plain.settings.notes_open_by_default = c.notes_open;
  RecordingSink without;
  plain.format(text, without, nullptr);
  EXPECT_EQ(d.sink.plain_text(), without.plain_text());
}

const HitCase kHitCases[] = {
    {"CurrentAndOther", "甲乙丙乙丙", "乙丙", "C:乙丙 O:乙丙", {1, 3}},
    {"Overlapping", "甲甲甲", "甲甲", "C:甲甲 O:甲", {0, 1}},
    {"AfterVariant", "¤X甲>乙§X丙丁", "丙丁", "C:丙丁", {5}},
    {"InsideVariantCountsButIsRed", "¤X甲>乙§X丙", "乙丙", "C:丙", {3}},
    {"AfterNoteLabel", "甲¤#注#内容§#乙丙", "乙丙", "C:乙丙", {2}},
    {"AfterOpenNote", "甲¤#注#内容§#乙丙", "乙丙", "C:乙丙", {4}, true},
    {"AcrossNoteLabel", "甲¤#乙#内容§#丙", "甲乙", "C:甲乙", {0}},
    {"BracketLabelDoesNotCount", "¤#[1]#x§#甲", "甲", "C:甲", {3}},
    {"HiddenSpanDoesNotCount", "甲¤s隱§s乙丙", "乙丙", "C:乙丙", {2}},
    {"PictureNameDoesNotCount", "甲¤G乙丙§G乙丙", "乙丙", "C:乙丙", {1}},
    {"CompositionCountsByLength", "[甲*乙]丙丁", "丙丁", "C:丙丁", {5}},
    {"CompositionInTerm", "[甲*乙]丙", "[甲*乙]丙", "C:[甲*乙]丙", {0}},
    {"DroppedGroupInsideAHit", "甲[1]乙", "甲乙", "C:甲 C:乙", {0}},
    {"DroppedGroupDoesNotCount", "[無]丙丁[1]丙丁", "丙丁", "C:丙丁 O:丙丁", {3, 8}},
    {"SurrogatePairCountsTwo", "\U00020000甲\U00020001", "甲\U00020001", "C:甲\U00020001", {2}},
    {"DiscardedTextStaysDiscarded", "甲乙¤~乙丙", "乙丙", "C:乙丙", {0}},
    {"FirstParagraphMarkDiscards", "甲¤p乙¤p丙", "甲乙", "C:乙", {1}},
    {"SuperscriptCountsButIsPlain", "甲¤u乙§u丙", "乙丙", "C:丙", {1}},
    {"BlueCountsButIsBlue", "¤%甲§%乙", "甲乙", "C:乙", {0}},
    {"TitleAndNoteSizeAreDrawn", "¤@甲§@¤|乙§|", "甲乙", "C:甲 C:乙", {0}},
    {"GlyphFontIsDrawn", "¤d\uE000§d甲", "\uE000甲", "C:\uE000 C:甲", {0}},
    {"SecondHitOfALine", "¤L0001a01¤L甲乙丙甲乙¤L0001a02¤L丁甲乙", "甲乙", "C:甲乙 O:甲乙 O:甲乙", {0, 3, 6}},
    {"AcrossALineMarker", "¤L0001a01¤L甲乙丙¤L0001a02¤L丁甲乙", "丙丁", "C:丙丁", {2}},
    {"DuplicateLineIdentifier", "¤L0001a01¤L甲乙¤L0001a01¤L甲乙", "乙", "C:乙 O:乙", {1, 3}},
    {"BeforeTheFirstLineMarker", "甲乙¤L0001a01¤L甲乙", "乙", "C:乙 O:乙", {1, 3}},
};

INSTANTIATE_TEST_SUITE_P(Hits, HitDrawingTest, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HitDrawingTest, CurrentHit_MarksItsLineAndTakesTheCurrentColour) {
  const std::u16string text = from_utf8("¤L0001a01¤L甲乙¤L0001a02¤L甲¤La3¤L甲");
  Drawn d = draw(text, u"甲", 1);
  EXPECT_EQ(hit_runs(d.sink), "O:甲 C:甲 O:甲");
  MarkupFormatter formatter;
  RecordingSink sink;
  formatter.format(text, sink, &d.state);
  ASSERT_EQ(formatter.lines().size(), 3u);
  EXPECT_FALSE(formatter.lines()[0].current_hit_line);
  EXPECT_TRUE(formatter.lines()[1].current_hit_line);
  EXPECT_FALSE(formatter.lines()[2].current_hit_line);

  // A short identifier is labelled padded, and still found.
  d.state.current = 2;
  const std::vector<int32_t> positions = formatter.format(text, sink, &d.state);
  EXPECT_TRUE(formatter.lines()[2].current_hit_line);
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[2], 3);
}

TEST(HitDrawingTest, HitsInactiveOrUnplaceable_AreNotDrawn) {
  HitState state;
  state.term = u"甲";
  state.hits = {HitRecord{0, u"       ", 7}};
  MarkupFormatter formatter;
  RecordingSink sink;
  // Not active: nothing drawn, no positions, and the state is only read.
  EXPECT_TRUE(formatter.format(u"甲", sink, &state).empty());
  EXPECT_EQ(sink.notation(), "[0:甲]");
  EXPECT_EQ(state.hits[0].display_position, 7);

  state.active = true;
  state.hits = {HitRecord{5, u"       ", 0}, HitRecord{0, u"9999z99", 0}, HitRecord{-3, u"       ", 0}};
  RecordingSink again;
  EXPECT_EQ(formatter.format(u"甲", again, &state), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(again.notation(), "[0:甲]");
}

// Random texts of distinct ideographs in every construct that shows what it
// keeps: a term cut from the searchable text must be drawn exactly, and on
// nothing else.
TEST(HitDrawingTest, RandomTexts_DrawExactlyTheTerm) {
  std::mt19937 rng(4);
  char16_t next = 0x4E00;
  auto fresh = [&](int n) {
    std::u16string s;
    for (int t = 0; t < n; ++t) s += next++;
    return s;
  };
  int folded_together = 0;
  for (int round = 0; round < 3000; ++round) {
    next = 0x4E00;
    std::u16string text;
    int line = 1;
    const int pieces = std::uniform_int_distribution<int>(1, 25)(rng);
    for (int p = 0; p < pieces; ++p) {
      switch (std::uniform_int_distribution<int>(0, 13)(rng)) {
        case 0: case 1: text += fresh(3); break;
        case 2: text += u"¤#" + fresh(1) + u"#" + fresh(2) + u"§#"; break;
        case 3: text += u"¤#[" + fresh(1) + u"]#" + fresh(1) + u"§#"; break;
        case 4: text += u"¤s" + fresh(2) + u"§s"; break;
        case 5: text += fresh(2) + u"¤~"; break;
        case 6: {
          char16_t id[8];
          for (int t = 0; t < 7; ++t) id[t] = u"0001a00"[t];
          id[5] = u'a' + line % 3;
          id[6] = u'0' + line % 10;
          id[7] = 0;
          ++line;
          text += u"¤L" + std::u16string(id) + u"¤L";
          break;
        }
        case 7: text += u"[" + fresh(1) + u"*" + fresh(1) + u"]"; break;
        case 8: text += u"[" + fresh(1) + u"]"; break;
        case 9: text += u"¤G" + fresh(1) + u"§G"; break;
        case 10: text += u"¤@" + fresh(2) + u"§@"; break;
        case 11: text += u"¤|" + fresh(1) + u"¤#" + fresh(1) + u"#x§#§|"; break;
        case 12: text += u"abc、"; break;
        case 13: text += u"¤g" + fresh(1) + u"§g¤^"; break;
      }
    }
    const SearchableText searchable(text);
    if (searchable.unit_count() == 0) continue;
    // A term is a run of the text's units (ideographs or kept composition
    // groups), as the search bar keeps them.
    const size_t at = std::uniform_int_distribution<size_t>(0, searchable.unit_count() - 1)(rng);
    const size_t len = std::uniform_int_distribution<size_t>(1, 3)(rng);
    std::u16string term;
    for (size_t p = at; p < std::min(at + len, searchable.unit_count()); ++p) term += searchable.unit(p);
    const bool notes_open = round % 2;
    Drawn d = draw(text, term, 0, notes_open);
    // Folding can make two of the distinct ideographs one; such rounds prove nothing here.
    if (d.state.hits.size() != 1) {
      ++folded_together;
      continue;
    }
    ASSERT_EQ(d.sink.coloured_with(kCurrentHit), term) << to_utf8(text) << " / " << to_utf8(term);
    ASSERT_EQ(d.sink.coloured_with(kOtherHit), u"");
    // The display position is where the first drawn character is.
    int32_t pos = 0;
    for (const RecordedRun& run : d.sink.runs) {
      if (run.coloured && run.text_rgb == kCurrentHit) break;
      pos += run.picture.empty() ? static_cast<int32_t>(run.text.size()) : 1;
    }
    ASSERT_EQ(d.positions.at(0), pos) << to_utf8(text);
  }
  EXPECT_LT(folded_together, 300);
}

// In another script the characters come from the whole text converted at
// once: a hit that cuts a phrase shows the phrase's character (髮 of 白发),
// not the one its character alone would become (發).
TEST(HitDrawingTest, ShownInAnotherScript_AHitInsideAPhraseKeepsThePhrasesCharacter) {
  const std::u16string text = u"¤L0001a01¤L白发如霜，发兵。";
  HitState state;
  state.active = true;
  state.term = normalise_query(u"发");
  state.hits = locate_hits(text, state.term);
  ASSERT_EQ(state.hits.size(), 2u);
  const std::u16string shown = in_script(text, ScriptChoice::kTraditional);
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  RecordingSink with_hits, without;
  formatter.format(text, with_hits, &state, shown);
  EXPECT_EQ(hit_runs(with_hits), "C:髮 O:發");
  formatter.format(text, without, nullptr, shown);
  EXPECT_EQ(to_utf8(with_hits.plain_text()), "白髮如霜，發兵。");
  EXPECT_EQ(with_hits.plain_text(), without.plain_text());
}

// The forms of a variant search are located together, in text order, each
// hit naming its form and drawn on its own characters; the hits in context
// list the same hits.
TEST(HitDrawingTest, SeveralForms_AreFoundInTextOrder_EachDrawnAsFound) {
  const std::u16string text = u"¤L0001a01¤L衣著，着衣。著衣¤L0001a02¤L\U0002000B衣";
  HitState state;
  state.active = true;
  state.term = u"着衣";
  state.forms = {u"着衣", u"著衣", u"\U0002000B衣"};
  state.hits = locate_hits(SearchableText(text), state.forms);
  ASSERT_EQ(state.hits.size(), 3u);
  EXPECT_EQ(state.hits[0].form, 0u);
  EXPECT_EQ(state.hits[1].form, 1u);
  EXPECT_EQ(state.hits[2].form, 2u);
  EXPECT_EQ(state.hits[2].label, u"0001a02");
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  RecordingSink sink;
  formatter.format(text, sink, &state);
  // The last two lie side by side once the line marker is hidden.
  EXPECT_EQ(hit_runs(sink), "C:着衣 O:著衣\U0002000B衣");
  const std::vector<HitContext> contexts = hit_contexts(text, state.forms, 2);
  ASSERT_EQ(contexts.size(), 3u);
  for (size_t k = 0; k < contexts.size(); ++k) {
    EXPECT_EQ(contexts[k].form, state.hits[k].form);
    EXPECT_EQ(contexts[k].offset, state.hits[k].offset);
  }
  EXPECT_EQ(to_utf8(contexts[1].match), "著衣");
  EXPECT_EQ(count_hits(text, state.forms, HitSelection::kAll), 3u);
}

// A hit found in the base reading only is drawn on its own characters,
// those of the base reading, in either display of the variant.
TEST(HitDrawingTest, BaseReadingHit_IsDrawnOnTheBaseReadingsCharacters) {
  const std::u16string text = u"¤L0001a01¤L至不¤X垢>穢§X不淨，不垢。";
  HitState state;
  state.active = true;
  state.term = normalise_query(u"不垢");
  state.search_reading = 2;
  state.hits = locate_hits_in_reading(text, state.term, 2);
  ASSERT_EQ(state.hits.size(), 2u);
  EXPECT_EQ(state.hits[0].reading, HitRecord::kInBaseOnly);
  EXPECT_EQ(state.hits[1].reading, HitRecord::kInBothReadings);
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  formatter.settings.variant_choice = VariantChoice::kBaseOnly;
  RecordingSink sink;
  formatter.format(text, sink, &state);
  EXPECT_EQ(hit_runs(sink), "C:不垢 O:不垢");
  EXPECT_EQ(to_utf8(sink.plain_text()), "至不垢不淨，不垢。");
  // Both readings shown: the hit is placed at its first character.
  formatter.settings.variant_choice = VariantChoice::kBoth;
  RecordingSink both;
  const std::vector<int32_t> positions = formatter.format(text, both, &state);
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_GE(positions[0], 0);
  EXPECT_LT(positions[0], positions[1]);
}

// Hits found by another rule than the term (a similar search's places)
// have their own lengths, and their differing units take a colour of their
// own, in the pane and in the hits in context alike.
TEST(HitDrawingTest, SpansOfTheirOwnLength_DrawTheirDifferingUnitsApart) {
  // A note's label lies inside the second place.
  const std::u16string text = u"¤L0001a01¤L學而時習之，不亦說乎？¤L0001a02¤L學而¤#時#注§#習，不亦樂乎";
  const SearchableText searchable(text);
  // 學而時習之不亦說乎 (9 units) at 0, 說 differing; 學而時習不亦樂乎 (8
  // units, 之 left out) at 9, 樂 differing.
  const std::vector<FoundSpan> spans = {{0, 9, {7}}, {9, 8, {6}}};
  HitState state;
  state.active = true;
  state.similar = true;
  state.term = u"学而时习之不亦说乎";
  state.hits = hit_records(searchable, spans);
  ASSERT_EQ(state.hits.size(), 2u);
  EXPECT_EQ(state.hits[1].label, u"0001a02");
  EXPECT_EQ(state.hits[1].length, 8u);
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  RecordingSink sink;
  const std::vector<int32_t> positions = formatter.format(text, sink, &state);
  EXPECT_EQ(hit_runs(sink), "C:學而時習之 C:不亦 D:說 C:乎 O:學而時習 O:不亦 d:樂 O:乎");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_GE(positions[1], 0);

  const SpanFinder finder = [&](const SearchableText&) { return spans; };
  const std::vector<HitContext> contexts = hit_contexts(text, finder, 2);
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(to_utf8(contexts[0].match), "學而時習之，不亦說乎");
  EXPECT_EQ(contexts[0].differing, std::vector<uint32_t>{8});
  EXPECT_EQ(to_utf8(contexts[1].match), "學而時習，不亦樂乎");
  EXPECT_EQ(contexts[1].differing, std::vector<uint32_t>{7});
  EXPECT_EQ(contexts[1].offset, state.hits[1].offset);
  EXPECT_EQ(count_hits(text, finder, HitSelection::kAll), 2u);
}

}  // namespace
}  // namespace corvel
