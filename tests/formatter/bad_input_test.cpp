// Hostile stored texts and picture files: no crash, no runaway time or
// memory (the suite runs under the sanitizers).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "recording_sink.h"
#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "text/markup_formatter.h"
#include "text/searchable_text.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

namespace corvel {
namespace {

std::u16string repeat(std::u16string_view piece, size_t n) {
  std::u16string s;
  s.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

HitState hits_for(const std::u16string& text, const std::u16string& term) {
  // Every occurrence of the term, as the hit locator finds them.
  HitState state;
  state.active = true;
  state.term = term;
  state.hits = locate_hits(text, term);
  return state;
}

TEST(BadInputTest, DeepNesting_OfEveryOpeningMarker) {
  for (std::u16string_view open : {u"¤|", u"¤@", u"¤u", u"¤%", u"¤X", u"¤d", u"¤g", u"¤#", u"¤l"}) {
    // The closing part holds 7 markers times 1000 rounds against 200000 openings, so at least
    // 193000 are still open when the text ends. The pass has to bear that depth and an end that
    // closes nothing.
    const std::u16string text = repeat(open, 200000) + u"甲" + repeat(u"§|§@§u§%§X§d§g", 1000);
    HitState state = hits_for(text, u"甲");
    MarkupFormatter formatter;
    RecordingSink sink;
    formatter.format(text, sink, &state);
    // An unterminated note takes the rest of the text as its content.
    if (open != u"¤#") {
      EXPECT_NE(sink.plain_text().find(u'甲'), std::u16string::npos) << to_utf8(open);
    }
  }
}

TEST(BadInputTest, ThousandsOfNotes_AndUnterminatedOnes) {
  const std::u16string closed = repeat(u"甲¤#注#内容§#", 50000);
  const std::u16string open_only = repeat(u"甲¤#注", 50000);
  for (const std::u16string& text : {closed, open_only}) {
    HitState state = hits_for(text, u"甲");
    MarkupFormatter formatter;
    formatter.settings.notes_open_by_default = true;
    RecordingSink sink;
    const std::vector<int32_t> positions = formatter.format(text, sink, &state);
    // An empty list has no back(), so this must stop the test first. The last hit then needs a
    // real place, as -1 marks a hit that was given none.
    ASSERT_FALSE(positions.empty());
    EXPECT_GE(positions.back(), 0);
  }
}

TEST(BadInputTest, UnterminatedConstructs_RunToTheEnd) {
  // The last text does close its markers: it is 100000 lines with one and the same identifier, so
  // a line looked up by identifier meets nothing but duplicates.
  const std::u16string texts[] = {
      repeat(u"¤L0001", 100000), repeat(u"¤G名", 100000), repeat(u"[甲", 100000),
      repeat(u"¤X甲", 100000), repeat(u"¤p甲¤~", 100000), repeat(u"§~§p§#§G", 100000),
      repeat(u"¤", 100000), repeat(u"¤L0001a01¤L", 100000)};
  for (const std::u16string& text : texts) {
    HitState state = hits_for(text, u"甲");
    MarkupFormatter formatter;
    RecordingSink sink;
    formatter.format(text, sink, &state);
    EXPECT_GE(formatter.end_position(), 0);
  }
}

TEST(BadInputTest, TenMegabytePart_WithHitsIntoRtf) {
  std::u16string text;
  text.reserve(5u << 20);
  int line = 0;
  while (text.size() < (5u << 20)) {
    char id[16];
    std::snprintf(id, sizeof id, "%04da%02d", line / 20 % 10000, line % 20 + 1);
    ++line;
    text += u"¤L" + from_utf8(id) + u"¤L" + u"如是我聞一時佛在¤#注#釋文§#舍衛國祇樹給孤獨園¤X底>改§X";
  }
  HitState state;
  state.active = true;
  state.term = u"佛";
  // A hit per line, as the locator labels them.
  line = 0;
  // A line has two ¤L, one on each side of its identifier. The find inside the body moves to the
  // second and the loop step searches beyond it; without that, the closing marker would be taken
  // for another line. Offset 6 is 佛, counted from 0 in 如是我聞一時佛.
  for (size_t at = text.find(u"¤L"); at != std::u16string::npos; at = text.find(u"¤L", at + 2)) {
    state.hits.push_back({6, text.substr(at + 2, 7), -1});
    at = text.find(u"¤L", at + 2);
    if (at == std::u16string::npos) break;
  }
  TRtfDocument doc;
  RtfRunSink sink(doc);
  MarkupFormatter formatter;
  const std::vector<int32_t> positions = formatter.format(text, sink, &state);
  const std::string rtf = doc.GetRtf();
  // Line markers and closed notes are not shown, yet in RTF an ideograph takes an escape of
  // several bytes, so the bytes still outnumber the units of the source.
  EXPECT_GT(rtf.size(), text.size());
  ASSERT_EQ(positions.size(), state.hits.size());
  EXPECT_GE(positions.back(), 0);
}

TEST(BadInputTest, Pictures_MissingTruncatedOrNotImages_AreLeftOut) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "corvel_formatter_pictures";
  fs::remove_all(dir);
  fs::create_directories(dir / "Picture");
  fs::create_directories(dir / "Bpic");
  {
    std::ofstream(dir / "Picture" / "text.gif") << "this is not a picture";
    std::ofstream(dir / "Picture" / "empty.gif");
    // A GIF header that promises more than the file holds.
    std::ofstream(dir / "Bpic" / "cut.jpg", std::ios::binary) << "\xff\xd8\xff\xe0\x00\x10JFIF";
    std::ofstream(dir / "Picture" / "trunc.gif", std::ios::binary) << "GIF89a\x10\x00\x10\x00\x80\x00";
  }
  // A name without a dot is looked up as a .gif in Picture, one with a dot as a .jpg in the
  // picture folder, so cut.png leads to Bpic/cut.jpg.
  const std::u16string text = from_utf8("甲¤Gmissing§G乙¤Gtext§G¤Gempty§G¤Gtrunc§G¤Gcut.png§G丙");
  TRtfDocument doc;
  RtfRunSink sink(doc);
  MarkupFormatter formatter;
  formatter.settings.data_folder = dir.string();
  formatter.settings.picture_folder = u"Bpic";
  formatter.format(text, sink, nullptr);
  // Just 甲, 乙 and 丙 count: the five pictures that fail take no position. These checks are EXPECT,
  // so the folder is removed below even when one fails.
  EXPECT_EQ(formatter.end_position(), 3);
  EXPECT_EQ(doc.GetRtf().find("\\pict"), std::string::npos);
  fs::remove_all(dir);
}

// Any mix of markers, with hits, a start line, a marked range and notes open
// or closed: the recorded positions always agree with what was emitted.
TEST(BadInputTest, RandomMarkup_PositionsStayConsistent) {
  const std::u16string pieces[] = {
      u"甲", u"乙", u"甲乙", u"a", u">", u"#", u"[", u"]", u"*", u"\U00020000", u"\n", u"¤~", u"¤p", u"¤^",
      u"¤L0001a01¤L", u"¤L0001a02¤L", u"¤L", u"¤#", u"§#", u"¤|", u"§|", u"¤@", u"§@", u"¤u", u"§u", u"¤%",
      u"§%", u"¤X", u"§X", u"¤g", u"§g", u"¤l", u"§l", u"¤G", u"§G", u"¤d", u"§d", u"¤&", u"§&", u"¤s",
      u"§s", u"¤r", u"§r", u"¤", u"§", u"¤z", u"§~", u"§p"};
  std::mt19937 rng(99);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 60);
  for (int round = 0; round < 5000; ++round) {
    std::u16string text;
    for (size_t n = length(rng); n > 0; --n) text += pieces[pick(rng)];
    HitState state;
    state.active = true;
    state.term = normalise_query(round % 2 ? u"甲乙" : u"乙");
    state.hits = locate_hits(text, state.term);
    state.current = round % 3;
    MarkupFormatter formatter;
    // The divisors 2, 3, 5 and 7 used in this loop share no factor, so each combination of the
    // choices comes up within 210 rounds.
    formatter.settings.notes_open_by_default = round % 2;
    if (round % 5 == 0) formatter.settings.start_line = u"0001a01";
    if (round % 7 == 0) formatter.settings.marked_line = u"0001a01";
    RecordingSink sink;
    const std::vector<int32_t> positions = formatter.format(text, sink, &state);
    const int32_t end = formatter.end_position();
    ASSERT_EQ(end, static_cast<int32_t>(sink.plain_text().size())) << to_utf8(text);
    // A hit without a place is -1 and passes. With end at 3 the last allowed position is 2; with
    // nothing shown end is 0, and max still lets 0 stand.
    for (int32_t position : positions) ASSERT_LT(position, std::max(end, 1));
    for (const NoteRecord& note : formatter.notes()) {
      ASSERT_LE(note.start, note.end);
      ASSERT_LE(note.end, end);
    }
    for (const LineRecord& line : formatter.lines()) ASSERT_LE(line.position, end);
  }
}

}  // namespace
}  // namespace corvel
