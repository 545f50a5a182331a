// Everything that must agree with the index, on every markup case: the
// index written from the texts holds the searchable text's units at their
// positions, the phrase search finds the hits the locator finds, the paint
// map colours exactly the stored characters of the units found (and the
// formatter draws them there), and the hits-in-context page matches them.
#include <gtest/gtest.h>

#include <set>

#include "../formatter/recording_sink.h"
#include "../index/index_test_support.h"
#include "corpus/index/index_writer.h"
#include "corpus/index/text_index.h"
#include "corpus/results/hit_context.h"
#include "text/hit_paint.h"
#include "text/index_unit.h"
#include "text/markup_formatter.h"
#include "text/search_alphabet.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using testing_support::TempFolder;

struct Case {
  const char* name;
  std::u16string stored;
  std::u16string units;  // the searchable units, folded, joined with "|"
  std::u16string term;   // as typed
  std::vector<uint32_t> hits;  // the first unit of each occurrence
  // The formatter shows every unit found in the hit colours: not when one
  // is a revised reading (drawn red) or follows a line marker that has no
  // end (the formatter takes the rest of the text for its identifier).
  bool drawn = true;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::u16string joined(const SearchableText& t) {
  std::u16string out;
  for (size_t p = 0; p < t.unit_count(); ++p) {
    if (p > 0) out += u'|';
    out += t.folded_unit(p);
  }
  return out;
}

class AgreementTest : public ::testing::TestWithParam<Case> {};

TEST_P(AgreementTest, IndexLocatorPaintAndContextsAgree) {
  const Case& c = GetParam();
  const SearchableText text(c.stored);
  const std::u16string term = normalise_query(c.term);
  EXPECT_EQ(to_utf8(joined(text)), to_utf8(c.units));
  EXPECT_EQ(find_term(text, term), c.hits);

  // The index writer's units are the searchable text's, at their positions:
  // text 1 is the case, texts 0 and 2 hold it too, so that ids and positions
  // of several texts are kept apart.
  TempFolder folder;
  IndexWriter writer;
  for (uint32_t id : {0u, 1u, 2u}) ASSERT_TRUE(writer.add_text(id, full_text_source(c.stored)));
  ASSERT_TRUE(writer.write(folder.file("t.wdx"), folder.file("t.ndx")));
  TextIndex index;
  ASSERT_EQ(index.open(folder.file("t.wdx"), folder.file("t.ndx")), IndexStatus::Ok);
  for (size_t p = 0; p < text.unit_count(); ++p) {
    PostingList list;
    ASSERT_EQ(index.lookup(text.folded_unit(p), list), TextIndex::Lookup::Found) << p;
    bool held = false;
    for (const PostingList::Entry e : list)
      if (e.text_id == 1) held = std::find(e.positions.begin(), e.positions.end(), p) != e.positions.end();
    EXPECT_TRUE(held) << "unit " << p;
  }
  std::set<std::u16string> distinct;
  for (size_t p = 0; p < text.unit_count(); ++p) distinct.insert(text.folded_unit(p));
  EXPECT_EQ(index.unit_count(), distinct.size());

  // The phrase search ends its occurrences where the locator's end.
  const size_t length = unit_count(term);
  std::vector<uint32_t> searched;
  if (length > 0) {
    const std::optional<PostingList> found = index.search(term);
    ASSERT_TRUE(found.has_value());
    for (const PostingList::Entry e : *found)
      if (e.text_id == 1)
        for (uint32_t last : e.positions) searched.push_back(last + 1 - static_cast<uint32_t>(length));
  }
  EXPECT_EQ(searched, c.hits);

  // The paint map colours the stored characters of the units found, and
  // the formatter draws the colour on them.
  HitState state{true, term, locate_hits(c.stored, term), 0, {}};
  ASSERT_EQ(state.hits.size(), c.hits.size());
  std::set<uint32_t> want_painted;
  for (uint32_t first : c.hits)
    for (size_t p = first; p < first + length; ++p)
      for (uint32_t k = text.unit_begin(p); k < text.unit_end(p); ++k) want_painted.insert(text.sources()[k]);
  std::set<uint32_t> painted;
  for (const HitPaint::Unit& u : plan_hits(c.stored, state).units) painted.insert(u.source);
  EXPECT_EQ(painted, want_painted);
  // A hit that names no line of the text (none the locator makes) is left
  // out, and the others are placed all the same.
  HitState with_stray = state;
  with_stray.hits.insert(with_stray.hits.begin(), HitRecord{0, u"9999z99", -1});
  painted.clear();
  for (const HitPaint::Unit& u : plan_hits(c.stored, with_stray).units) painted.insert(u.source);
  EXPECT_EQ(painted, want_painted);
  if (!c.hits.empty() && c.drawn) {
    RecordingSink sink;
    MarkupFormatter formatter;
    HitState shown = state;
    shown.current = static_cast<uint32_t>(shown.hits.size());  // every hit drawn alike
    const std::vector<int32_t> positions = formatter.format(c.stored, sink, &shown);
    std::u16string drawn, want_drawn;
    for (uint32_t s : want_painted) want_drawn += c.stored[s];
    EXPECT_EQ(to_utf8(sink.coloured_with(formatter_colour::kOtherHit)), to_utf8(want_drawn));
    ASSERT_EQ(positions.size(), shown.hits.size());
    for (int32_t position : positions) EXPECT_GE(position, 0);
  }

  // The hits in context are the same hits, matched on the same characters.
  const std::vector<HitContext> contexts = hit_contexts(c.stored, term, 3);
  ASSERT_EQ(contexts.size(), c.hits.size());
  for (size_t i = 0; i < contexts.size(); ++i) {
    EXPECT_EQ(contexts[i].unit, c.hits[i]);
    EXPECT_EQ(contexts[i].offset, state.hits[i].offset);
    EXPECT_EQ(contexts[i].label, state.hits[i].label);
    EXPECT_EQ(contexts[i].first_source, text.first_source(c.hits[i]));
    EXPECT_EQ(contexts[i].last_source, text.last_source(c.hits[i] + length - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Markup, AgreementTest,
    ::testing::Values(
        Case{"Plain", u"甲乙丙乙丙", u"甲|乙|丙|乙|丙", u"乙丙", {1, 3}},
        Case{"LineMarkers", u"¤L0001a01¤L甲乙¤L0001a02¤L丙丁", u"甲|乙|丙|丁", u"乙丙", {1}},
        Case{"ReferenceGroupKept", u"¤L0001a01¤L甲[Nos.1-2]乙丙", u"甲|[Nos.1-2]|乙|丙", u"乙丙", {2}},
        Case{"ReferenceGroupsDropped", u"甲[No.3]乙[cf.丁]丙[a-b]丁", u"甲|乙|丙|丁", u"乙丙", {1}},
        Case{"CompositionWhole", u"甲[乙*丙]丁乙", u"甲|[乙*丙]|丁|乙", u"[乙*丙]丁", {1}},
        Case{"NotInsideAComposition", u"甲[乙*丙]丁乙", u"甲|[乙*丙]|丁|乙", u"乙", {3}},
        Case{"GroupWithoutOperatorDropped", u"甲[無]乙", u"甲|乙", u"甲乙", {0}},
        Case{"UnclosedBracket", u"甲[乙丙", u"甲|乙|丙", u"乙丙", {1}},
        Case{"NoteLabelNotContent", u"甲¤#乙#丙丁§#戊", u"甲|乙|戊", u"乙戊", {1}},
        Case{"NoteLabelInBrackets", u"甲¤#[1]#乙§#丙", u"甲|丙", u"甲丙", {0}},
        Case{"RevisedReading", u"甲¤X乙>丙§X丁", u"甲|丙|丁", u"丙丁", {1}, false},
        Case{"NestedSpans", u"¤@甲¤|乙¤|丙§|丁§|§@戊", u"甲|乙|丙|丁|戊", u"丁戊", {3}},
        Case{"Discard", u"甲乙¤~丙乙", u"丙|乙", u"丙乙", {0}},
        Case{"ParagraphsAndPictures", u"甲¤^乙¤G圖§G丙¤s隱§s丁", u"甲|乙|丙|丁", u"乙丙丁", {1}},
        Case{"SuperscriptAndGlyphs", u"甲¤u乙§u¤d\U00020000§d丙", u"甲|乙|\U00020000|丙", u"\U00020000丙", {2}},
        Case{"LoneLineMarker", u"甲¤L乙丙", u"甲|乙|丙", u"甲乙", {0}, false},
        Case{"LineMarkerInsideAGroup", u"甲[乙¤L*丙]丁", u"甲|[乙\\*丙]|丁", u"甲", {0}},
        Case{"Folded", u"大學之道", u"大|学|之|道", u"學之", {1}},
        Case{"LineIdentifierTwice", u"¤L0001a01¤L甲乙¤L0001a01¤L乙丙乙", u"甲|乙|乙|丙|乙", u"乙", {1, 2, 4}},
        Case{"Overlapping", u"哈哈哈", u"哈|哈|哈", u"哈哈", {0, 1}},
        Case{"PunctuationBetween", u"山明，月光", u"山|明|月|光", u"明月", {1}},
        Case{"Absent", u"甲乙", u"甲|乙", u"丙", {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvel
