/*
 * Checks what the formatter sends to a sink and what it records on the way. Stored text goes in as
 * UTF-16, a recording sink keeps the emitted runs, and these are compared as one notation string;
 * a table drives the single markers. Other tests read the note, line and variant lists filled by
 * the same pass, whose positions count shown units. Open flags of notes outlive a pass, so a
 * reused formatter can show the same text differently.
 */
#include "text/markup_formatter.h"

#include <gtest/gtest.h>

#include "recording_sink.h"
#include "text/utf16.h"

namespace corvel {
namespace {

struct Case {
  const char* name;
  const char* text;     // UTF-8; "¤" and "§" are the marker characters
  // A run is [style:text], with #text colour/background after the style when it has colours of its
  // own; ⏎ is a line break.
  const char* runs;     // RecordingSink notation
  bool notes_open = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MarkerTest : public ::testing::TestWithParam<Case> {};

TEST_P(MarkerTest, EmitsRuns) {
  const Case& c = GetParam();
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  formatter.settings.notes_open_by_default = c.notes_open;
  RecordingSink sink;
  formatter.format(from_utf8(c.text), sink, nullptr);
  EXPECT_EQ(sink.notation(), c.runs) << c.text;
  EXPECT_EQ(formatter.end_position(), static_cast<int32_t>(sink.plain_text().size()));
}

// The style depends on what is open around the text: superscript is 1 in the body, 3 in a title
// and 5 in note size. A style's closing marker goes back one level even if it names another style.
// Text stays pending at first, so in 甲§p乙¤~丙 the discard takes 甲 and 乙 alike. In 甲¤¤~乙 the second
// ¤ is no code for the first but starts its own marker.
const Case kMarkerCases[] = {
    {"Discard", "甲¤~乙", "[0:乙]"},
    {"ParagraphEnd", "甲¤^乙", "[0:甲⏎乙]"},
    {"Title", "¤@題§@文", "[2:題][0:文]"},
    {"NoteSize", "甲¤|注§|", "[0:甲][4:注]"},
    {"Superscript", "¤u上§u", "[1:上]"},
    {"NoteSuperscript", "¤|¤u上§u§|", "[5:上]"},
    {"TitleSuperscriptNested", "¤@甲¤u乙§u丙§@丁", "[2:甲][3:乙][2:丙][0:丁]"},
    {"Blue", "¤%藍§%", "[0#ff0000/ffffff:藍]"},
    {"BlueOnTitleBase", "¤@¤%藍§%§@", "[2#ff0000/ffffff:藍]"},
    {"Variant", "甲¤X乙>丙§X丁", "[0:甲][0#0000ff/ffffff:[乙>丙]][0:丁]"},
    {"VariantInNoteSize", "¤|¤X乙>丙§X§|", "[4#0000ff/ffffff:[乙>丙]]"},
    {"GlyphBody", "¤d字§d", "[15:字]"},
    {"GlyphNote", "¤|¤d字§d§|", "[16:字]"},
    {"GlyphTitle", "¤@¤d字§d§@", "[17:字]"},
    {"NoteClosed", "甲¤#注#内容§#乙", "[0:甲][0#ff0000/ffffff:注][0:乙]"},
    {"NoteOpen", "甲¤#注#内容§#乙", "[0:甲][0#ff0000/ffffff:注][6:内容][0:乙]", true},
    {"NoteSubStyles", "¤#注#甲¤s乙§s丙¤r丁§r§#", "[0#ff0000/ffffff:注][6:甲][11:乙][6:丙][13:丁]", true},
    {"NoteInTitle", "¤@¤#注#x§#§@", "[2#ff0000/ffffff:注]"},
    {"NoteLabelBracketShown", "¤#[1]#x§#", "[0#ff0000/ffffff:[1]]"},
    {"Block", "甲¤g乙§g丙", "[0:甲⏎乙⏎丙]"},
    {"BlockAtStart", "¤g乙§g", "[0:乙⏎]"},
    {"ListAfterText", "甲¤l一¤l二¤l三¤l四", "[0:甲⏎一　二三　四]"},
    {"ListInBlock", "甲¤g¤l一¤l二§g¤l三", "[0:甲⏎⏎一　二⏎三]"},
    {"ListAfterParagraph", "甲¤^¤l一", "[0:甲⏎一]"},
    {"ParagraphPair", "甲¤p乙¤p丙", "[0:⏎乙⏎丙]"},
    {"RemovedMarkers", "甲¤&乙§&丙¤s丁§s戊¤r己§r", "[0:甲乙丙丁戊己]"},
    {"UnknownCodeIsText", "甲¤z乙§z丙", "[0:甲¤z乙§z丙]"},
    {"ClosingDiscardSkipped", "甲§~乙", "[0:甲乙]"},
    {"ClosingParagraphSkippedKeepsPending", "甲§p乙¤~丙", "[0:丙]"},
    {"UnpairedClosingPopsNothing", "甲§@乙§X丙", "[0:甲乙丙]"},
    {"MismatchedClosingPops", "¤@甲§|乙", "[2:甲][0:乙]"},
    {"LineMarkersHidden", "¤L0001a01¤L甲¤L0001a02¤L乙", "[0:甲乙]"},
    {"UnterminatedNote", "甲¤#注#内", "[0:甲][0#ff0000/ffffff:注]"},
    {"UnterminatedNoteLabel", "甲¤#注", "[0:甲][0#ff0000/ffffff:注]"},
    {"UnterminatedLineMarker", "甲¤L0001", "[0:甲]"},
    {"UnterminatedTitle", "¤@甲", "[2:甲]"},
    {"UnterminatedVariant", "¤X甲>乙", "[0#0000ff/ffffff:[甲>乙]"},
    {"MarkerAtEnd", "甲¤", "[0:甲¤]"},
    {"MarkerCodeIsMarker", "甲¤¤~乙", "[0:乙]"},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Markers, MarkerTest, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupFormatterTest, Format_Notes_RecordsLabelPositionsAndKeepsOpenFlagsBetweenPasses) {
  MarkupFormatter formatter;
  RecordingSink sink;
  const std::u16string text = from_utf8("甲¤#一#内容§#乙¤#二#容§#");
  formatter.format(text, sink, nullptr);
  ASSERT_EQ(formatter.notes().size(), 2u);
  const NoteRecord& first = formatter.notes()[0];
  EXPECT_EQ(first.label, u"一");
  EXPECT_EQ(first.content, u"内容");
  EXPECT_FALSE(first.open);
  // 甲 is at 0, so the label 一 fills position 1 and the end is one past it. 乙 follows at 2 and the
  // second label at 3, as closed content takes no room.
  EXPECT_EQ(first.start, 1);
  EXPECT_EQ(first.end, 2);
  EXPECT_EQ(formatter.notes()[1].start, 3);

  formatter.notes()[0].open = true;
  RecordingSink again;
  // This pass may rebuild the records, so they are fetched anew and the reference taken above is
  // no longer used. The flag set by hand has to survive it.
  formatter.format(text, again, nullptr);
  EXPECT_TRUE(formatter.notes()[0].open);
  EXPECT_FALSE(formatter.notes()[1].open);
  // The opened content shifts the later label by its length.
  EXPECT_EQ(formatter.notes()[1].start, 5);
  EXPECT_EQ(formatter.end_position(), 6);
  EXPECT_EQ(again.plain_text(), u"甲一内容乙二");
}

TEST(MarkupFormatterTest, Format_FewerNotesThanRecords_DropsStaleRecords) {
  MarkupFormatter formatter;
  RecordingSink sink;
  formatter.format(from_utf8("¤#一#x§#¤#二#y§#"), sink, nullptr);
  formatter.format(from_utf8("¤#一#x§#"), sink, nullptr);
  EXPECT_EQ(formatter.notes().size(), 1u);
}

TEST(MarkupFormatterTest, Format_LineMarkers_FillLineListWithPositions) {
  MarkupFormatter formatter;
  RecordingSink sink;
  // Line markers take no position but the ¤^ break takes one: 甲乙 fill 0 and 1, the break 2, so the
  // second line begins at 3.
  formatter.format(from_utf8("¤L0001a01¤L甲乙¤^¤L0001a02¤L丙"), sink, nullptr);
  ASSERT_EQ(formatter.lines().size(), 2u);
  EXPECT_EQ(formatter.lines()[0].id, u"0001a01");
  EXPECT_EQ(formatter.lines()[0].position, 0);
  EXPECT_EQ(formatter.lines()[1].id, u"0001a02");
  EXPECT_EQ(formatter.lines()[1].position, 3);
  EXPECT_FALSE(formatter.lines()[1].current_hit_line);
}

TEST(MarkupFormatterTest, Format_StartLine_ShowsNothingBeforeIt) {
  MarkupFormatter formatter;
  formatter.settings.start_line = u"0001a02";
  RecordingSink sink;
  formatter.format(from_utf8("甲¤#注#x§#¤L0001a01¤L乙¤L0001a02¤L丙¤#釋#y§#"), sink, nullptr);
  EXPECT_EQ(sink.notation(), "[0:丙][0#ff0000/ffffff:釋]");
  ASSERT_EQ(formatter.notes().size(), 2u);
  EXPECT_EQ(formatter.notes()[0].start, -1);  // recorded, so note i stays note i, but not shown
  EXPECT_EQ(formatter.notes()[1].start, 1);
  EXPECT_EQ(formatter.lines().size(), 2u);
}

TEST(MarkupFormatterTest, Format_MarkedRange_DrawsLabelsAndVariantsGreenUntilAGreaterLine) {
  MarkupFormatter formatter;
  formatter.settings.marked_line = u"0001a02";
  RecordingSink sink;
  // The repeated 0001a02 is not greater than the marked line, so 己 is still inside the range;
  // 0001a03 ends it. Neighbours of equal style and colours form one run, so 乙, the variant and 己
  // appear together.
  formatter.format(from_utf8("¤L0001a01¤L¤#甲#x§#¤L0001a02¤L¤#乙#y§#¤X丙>丁§X"
                             "¤L0001a02¤L¤#己#§#¤L0001a03¤L¤#戊#z§#"),
                   sink, nullptr);
  EXPECT_EQ(sink.notation(),
            "[0#ff0000/ffffff:甲][0#4b853a/ffffff:乙[丙>丁]己][0#ff0000/ffffff:戊]");
}

TEST(MarkupFormatterTest, Format_PictureGlyphs_ResolveInsideTheDataFolderOnly) {
  MarkupFormatter formatter;
  formatter.settings.data_folder = "/data";
  formatter.settings.picture_folder = u"T01pic";
  RecordingSink sink;
  sink.loadable = {"/data/Picture/字.gif", "/data/T01pic/x.y.jpg"};
  formatter.format(from_utf8("甲¤G字§G乙¤Gx.y.png§G丙¤G無§G丁¤G..\\..\\etc§G¤G..§G¤Gsub/../../up.gif§G戊"),
                   sink, nullptr);
  // A picture left out adds no text but still ends the run, which is why 丙, 丁 and 戊 stand apart.
  EXPECT_EQ(sink.notation(), "[0:甲][pic:/data/Picture/字.gif][0:乙][pic:/data/T01pic/x.y.jpg][0:丙][0:丁][0:戊]");
  // The missing picture takes no position, so the control and the lists agree.
  EXPECT_EQ(formatter.end_position(), 7);
}

TEST(MarkupFormatterTest, PictureGlyphPath_RejectsNamesThatLeaveTheFolder) {
  // Without a dot the name is a .gif in Picture; with one, jpg replaces what follows the last dot
  // and the given folder is used. An empty result means no path. In ..\x the last dot is the
  // second character, so \x is cut off as the extension.
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", u"甲"), "/d/Picture/甲.gif");
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", u"a\\b.png"), "/d/Bpic/a/b.jpg");
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", u"..\\..\\x.y"), "");
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", u"..\\x"), "/d/Bpic/..jpg");  // the stem is "."
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", u"a/../../x.png"), "");
  EXPECT_EQ(picture_glyph_path("/d", u"..", u"x.png"), "");
  // The length is given because a plain literal would end at the zero and leave just the name a.
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", std::u16string(u"a\0b", 3)), "");
  // "..." names a file, not the parent.
  EXPECT_EQ(picture_glyph_path("/d", u"Bpic", u"..."), "/d/Bpic/...jpg");
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

// The three character choices: both readings in red brackets, or only one
// of them in the text's own style; the variant list names both readings
// and where the shown one lies.
TEST(MarkupFormatterTest, Format_VariantChoice_ShowsBothOrOneReadingAndRecordsBoth) {
  struct ChoiceCase {
    VariantChoice choice;
    const char* runs;
    int32_t start, end;
  };
  // [乙>丙] is five characters, so after 甲 it runs from 1 to 6, the end not included. A single
  // reading takes 1 to 2 and the style around it, so it merges into the run of its neighbours.
  const ChoiceCase cases[] = {
      {VariantChoice::kBoth, "[0:甲][0#0000ff/ffffff:[乙>丙]][0:丁⏎][2:題][2#0000ff/ffffff:[戊>己]]", 1, 6},
      {VariantChoice::kBaseOnly, "[0:甲乙丁⏎][2:題戊]", 1, 2},
      {VariantChoice::kRevisedOnly, "[0:甲丙丁⏎][2:題己]", 1, 2},
  };
  for (const ChoiceCase& c : cases) {
    MarkupFormatter formatter;
    formatter.settings.variant_choice = c.choice;
    RecordingSink sink;
    formatter.format(u"甲¤X乙>丙§X丁¤^¤@題¤X戊>己§X§@", sink, nullptr);
    EXPECT_EQ(sink.notation(), c.runs);
    EXPECT_EQ(formatter.end_position(), static_cast<int32_t>(sink.plain_text().size()));
    ASSERT_EQ(formatter.variants().size(), 2u);
    const VariantRecord& v = formatter.variants()[0];
    EXPECT_EQ(v.start, c.start);
    EXPECT_EQ(v.end, c.end);
    EXPECT_TRUE(v.base == u"乙" && v.revised == u"丙");
    EXPECT_TRUE(formatter.variants()[1].base == u"戊" && formatter.variants()[1].revised == u"己");
  }
}

}  // namespace
}  // namespace corvel
