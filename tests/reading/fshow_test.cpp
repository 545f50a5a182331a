// The reading pane under the offscreen platform: RTF into the document with
// the formatter's positions, notes opened and closed in place, the pop-up
// menu, copying and scrolling by lines.
#include "render/fshow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

#include "../render/picture_fixtures.h"
#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "render/rtf_text_document.h"
#include "text/markup_formatter.h"
#include "qt_environment.h"

namespace corvel {
namespace {

// The twelve standard styles, on faces that are installed here.
void AddTestStyles(TRtfDocument& doc) {
  doc.reset();
  const std::u16string body = u"Noto Serif CJK TC", title = u"Noto Sans CJK TC";
  doc.AddStyle({.id = 0, .face = body, .charset = 136, .size = 28});
  doc.AddStyle({.id = 1, .face = body, .charset = 136, .size = 28, .superscript = true});
  doc.AddStyle({.id = 8, .face = body, .charset = 136, .size = 28, .textColour = 0xFF0000});
  doc.AddStyle({.id = 7, .face = body, .charset = 136, .size = 28, .textColour = 0xFF0000});
  doc.AddStyle({.id = 2, .face = title, .charset = 136, .size = 36, .bold = true});
  doc.AddStyle({.id = 3, .face = title, .charset = 136, .size = 36, .bold = true, .superscript = true});
  doc.AddStyle({.id = 4, .face = body, .charset = 136, .size = 22});
  doc.AddStyle({.id = 5, .face = body, .charset = 136, .size = 22, .superscript = true});
  doc.AddStyle({.id = 6, .face = body, .charset = 136, .size = 22, .textColour = 0x008000});
  doc.AddStyle({.id = 15, .face = u"Veltar補字", .charset = 136, .size = 28});
  doc.AddStyle({.id = 16, .face = u"Veltar補字", .charset = 136, .size = 22});
  doc.AddStyle({.id = 17, .face = u"Veltar補字", .charset = 136, .size = 36});
}

// The real formatter, counting its passes.
class CountingFormatter final : public TReadingFormatter {
 public:
  CountingFormatter(MarkupFormatter& markup, TRtfDocument& doc) : inner_(markup, doc) {}
  void format(std::u16string_view text) override {
    ++passes;
    inner_.format(text);
  }
  std::vector<NoteRecord>& notes() override { return inner_.notes(); }
  std::vector<LineRecord>& lines() override { return inner_.lines(); }
  int passes = 0;

 private:
  TMarkupReadingFormatter inner_;
};

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

std::string picture_file(const testing_pictures::TempFolder& folder) {
  testing_pictures::Rgba image{12, 12, {}};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool ring = (x - 6) * (x - 6) + (y - 6) * (y - 6) < 30;
      image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(ring ? 150 : 255), static_cast<uint8_t>(ring ? 30 : 255),
                                               static_cast<uint8_t>(ring ? 30 : 255), 255});
    }
  }
  // The decoder goes by the bytes, so a PNG may stand where a GIF is looked for.
  std::filesystem::create_directories(folder.path() / "Picture");
  return folder.Write("Picture/glyph.gif", testing_pictures::EncodePng(image)).string();
}

// The document's characters, paragraph breaks as "\n" (Qt's own plain text
// would turn a picture into nothing and a paragraph into one "\n" too, but
// this shows every position).
std::u16string positions_of(const QTextDocument& doc) {
  std::u16string out;
  for (int i = 0; i < doc.characterCount() - 1; ++i) {
    const QChar c = doc.characterAt(i);
    out += c == QChar::ParagraphSeparator ? u'\n' : static_cast<char16_t>(c.unicode());
  }
  return out;
}

const std::u16string kSutra =
    u"¤L0001a01¤L¤@佛說阿彌陀經§@¤^"
    u"¤L0001a02¤L如是我聞¤#一#舊譯云聞如是§#一時佛在舍衛國。¤^"
    u"¤L0001a03¤L¤L0001a04¤L¤#二#祇樹給孤獨園§#與大比丘僧千二百五十人俱¤Gglyph§G皆是大阿羅漢。¤^"
    u"¤L0001a05¤L眾所知識¤#三#甲¤s乙§s丙§#長老舍利弗。";

class Pane : public ::testing::Test {
 protected:
  void SetUp() override {
    AddTestStyles(doc);
    picture_file(folder);
    markup.settings.data_folder = folder.path().string();
    pane.resize(640, 360);
  }

  void show(const std::u16string& text) { pane.SetText(text); }

  // What a fresh pass shows with the current expanded flags.
  std::u16string formatted_with_current_flags() {
    MarkupFormatter fresh;
    fresh.settings = markup.settings;
    fresh.notes() = markup.notes();
    doc.ClearObjects();
    RtfRunSink sink(doc);
    fresh.format(pane.text(), sink, nullptr);
    QTextDocument expected;
    load_rtf(doc.GetRtf(), expected, {});
    fresh_notes = fresh.notes();
    fresh_lines = fresh.lines();
    return positions_of(expected);
  }

  void expect_lists_equal(const std::vector<NoteRecord>& notes, const std::vector<LineRecord>& lines) {
    ASSERT_EQ(formatter.notes().size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(formatter.notes()[i].start, notes[i].start) << "note " << i;
      EXPECT_EQ(formatter.notes()[i].end, notes[i].end) << "note " << i;
    }
    ASSERT_EQ(formatter.lines().size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(formatter.lines()[i].position, lines[i].position) << "line " << i;
  }

  testing_pictures::TempFolder folder;
  TRtfDocument doc;
  MarkupFormatter markup;
  CountingFormatter formatter{markup, doc};
  FShow pane{doc, formatter};
  std::vector<NoteRecord> fresh_notes;
  std::vector<LineRecord> fresh_lines;
};

TEST_F(Pane, SetText_DocumentPositionsAreTheFormattersPositions) {
  show(kSutra);
  const QTextDocument& d = *pane.document();
  const std::u16string shown = positions_of(d);
  EXPECT_TRUE(shown == u"佛說阿彌陀經\n如是我聞一一時佛在舍衛國。\n二與大比丘僧千二百五十人俱\uFFFC皆是大阿羅漢。\n"
                       u"眾所知識三長老舍利弗。")
      << q(shown).toStdString();
  EXPECT_EQ(markup.end_position(), d.characterCount() - 1);
  // Every line label points at the first character of its line.
  for (const LineRecord& line : formatter.lines()) {
    const int at = line.position;
    ASSERT_LT(at, d.characterCount());
    EXPECT_TRUE(at == 0 || d.characterAt(at - 1) == QChar::ParagraphSeparator) << q(line.id).toStdString();
  }
  // Every note label is a link from its start to its end and no further.
  for (const NoteRecord& note : formatter.notes()) {
    EXPECT_TRUE(q(note.label) == QString(d.characterAt(note.start)));
    EXPECT_EQ(pane.link_start_at(note.start), note.start);
    EXPECT_EQ(pane.link_start_at(note.end - 1), note.start);
    EXPECT_EQ(pane.link_start_at(note.end), -1);
    EXPECT_EQ(pane.link_start_at(note.start - 1), -1);
  }
  // The picture is one position, shown at its goal size and scale.
  QTextCursor c(pane.document());
  c.setPosition(shown.find(u'\uFFFC') + 1);
  ASSERT_TRUE(c.charFormat().isImageFormat());
  // 12 pixels are 318 hundredths of a millimetre, written as twips, at 60 %.
  EXPECT_NEAR(c.charFormat().toImageFormat().width(), 318 * 0.6 / 15, 0.5);
  EXPECT_EQ(pane.textCursor().position(), 0);
  EXPECT_FALSE(pane.textCursor().hasSelection());
}

TEST_F(Pane, OpeningAndClosingANote_RestoresTextAndEveryLaterPosition) {
  show(kSutra);
  const std::u16string before = positions_of(*pane.document());
  const std::vector<NoteRecord> notes = formatter.notes();
  const std::vector<LineRecord> lines = formatter.lines();
  const int passes = formatter.passes;

  ASSERT_TRUE(pane.toggle_note_at(notes[0].start));
  EXPECT_TRUE(formatter.notes()[0].open);
  EXPECT_EQ(formatter.passes, passes);  // edited in place
  const std::u16string opened = positions_of(*pane.document());
  EXPECT_TRUE(opened.substr(static_cast<size_t>(notes[0].end), 6) == u"舊譯云聞如是");
  // The same as a pass that shows the note itself, positions included.
  EXPECT_TRUE(opened == formatted_with_current_flags());
  expect_lists_equal(fresh_notes, fresh_lines);
  EXPECT_EQ(pane.textCursor().position(), notes[0].end);
  // The inserted text is in the note's green.
  QTextCursor c(pane.document());
  c.setPosition(notes[0].end + 1);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0x80, 0));
  EXPECT_EQ(pane.link_start_at(notes[0].end), -1);

  ASSERT_TRUE(pane.toggle_note_at(notes[0].start));
  EXPECT_FALSE(formatter.notes()[0].open);
  EXPECT_TRUE(positions_of(*pane.document()) == before);
  expect_lists_equal(notes, lines);
}

// Whatever the in-place edit cannot do, the note's flag and the document
// still agree afterwards: the pane shows the note as its flag says.
TEST_F(Pane, ToggleWithAnEndOutsideTheDocument_KeepsFlagAndTextInStep) {
  show(kSutra);
  std::vector<NoteRecord>& notes = formatter.notes();
  notes[0].end = pane.document()->characterCount() + 10;
  ASSERT_TRUE(pane.toggle_note_at(notes[0].start));
  EXPECT_TRUE(formatter.notes()[0].open);
  EXPECT_TRUE(positions_of(*pane.document()) == formatted_with_current_flags());
  EXPECT_NE(positions_of(*pane.document()).find(u"舊譯云聞如是"), std::u16string::npos);
}

TEST_F(Pane, OpeningALaterNote_FindsItAtItsShiftedPosition) {
  show(kSutra);
  ASSERT_TRUE(pane.toggle_note_at(formatter.notes()[0].start));
  const NoteRecord b = formatter.notes()[1];
  // The old position of B is no link start any more.
  EXPECT_FALSE(pane.toggle_note_at(b.start - 6));
  ASSERT_EQ(pane.link_start_at(b.start), b.start);
  ASSERT_TRUE(pane.toggle_note_at(b.start));
  const std::u16string shown = positions_of(*pane.document());
  EXPECT_TRUE(shown.substr(static_cast<size_t>(b.end), 6) == u"祇樹給孤獨園");
  EXPECT_TRUE(shown == formatted_with_current_flags());
  expect_lists_equal(fresh_notes, fresh_lines);
  // Two line labels share note B's start: both stay before its text.
  EXPECT_EQ(formatter.lines()[2].position, b.start);
  EXPECT_EQ(formatter.lines()[3].position, b.start);
}

TEST_F(Pane, NotesOpenByDefault_AreShownAndCloseInPlace) {
  markup.settings.notes_open_by_default = true;
  show(kSutra);
  for (const NoteRecord& n : formatter.notes()) EXPECT_TRUE(n.open);
  const std::u16string opened = positions_of(*pane.document());
  EXPECT_NE(opened.find(u"一舊譯云聞如是一時"), std::u16string::npos);
  const int passes = formatter.passes;
  ASSERT_TRUE(pane.toggle_note_at(formatter.notes()[1].start));
  EXPECT_EQ(formatter.passes, passes);
  EXPECT_TRUE(positions_of(*pane.document()) == formatted_with_current_flags());
  expect_lists_equal(fresh_notes, fresh_lines);
  // A new part after the main frame empties the note list: the setting again.
  formatter.notes().clear();
  markup.settings.notes_open_by_default = false;
  show(kSutra);
  for (const NoteRecord& n : formatter.notes()) EXPECT_FALSE(n.open);
}

TEST_F(Pane, ClickOnAnythingButALinkStart_IsIgnored) {
  show(kSutra);
  const std::u16string before = positions_of(*pane.document());
  EXPECT_FALSE(pane.toggle_note_at(0));
  EXPECT_FALSE(pane.toggle_note_at(formatter.notes()[0].end));
  EXPECT_FALSE(pane.toggle_note_at(-5));
  EXPECT_TRUE(positions_of(*pane.document()) == before);
}

std::u16string long_text_with_marker_note() {
  std::u16string text;
  for (int i = 1; i <= 40; ++i) {
    text += u"¤L00" + std::u16string(i < 10 ? u"0" : u"") + QString::number(i).toStdU16String() + u"a01¤L第" +
            QString::number(i).toStdU16String() + u"行經文";
    if (i == 25) text += u"¤#註#甲¤s乙§s丙§#";
    text += u"¤^";
  }
  return text;
}

TEST_F(Pane, NoteHoldingMarkup_ReformatsAndKeepsTheFirstVisibleLine) {
  show(long_text_with_marker_note());
  pane.show();
  ASSERT_GT(pane.verticalScrollBar()->maximum(), 0);
  pane.line_scroll(20);
  const int top = pane.first_visible_line();
  EXPECT_EQ(top, 20);
  const std::u16string before = positions_of(*pane.document());
  const std::vector<NoteRecord> notes = formatter.notes();
  const std::vector<LineRecord> lines = formatter.lines();
  const int passes = formatter.passes;

  ASSERT_TRUE(pane.toggle_note_at(notes[0].start));
  EXPECT_EQ(formatter.passes, passes + 1);
  EXPECT_EQ(pane.first_visible_line(), top);
  EXPECT_TRUE(positions_of(*pane.document()).substr(static_cast<size_t>(notes[0].end), 4) == u"甲乙丙\n");

  // Closing goes through the formatter too, so the markers' share of the
  // stored text is never mistaken for shown text.
  ASSERT_TRUE(pane.toggle_note_at(notes[0].start));
  EXPECT_TRUE(positions_of(*pane.document()) == before);
  expect_lists_equal(notes, lines);
  EXPECT_EQ(pane.first_visible_line(), top);
  pane.hide();
}

TEST_F(Pane, MouseClickOnALink_OpensTheNote) {
  show(kSutra);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  const NoteRecord note = formatter.notes()[0];
  QTextCursor c(pane.document());
  c.setPosition(note.start);
  const QRect edge = pane.cursorRect(c);
  const QPoint inside(edge.left() + 4, edge.center().y());
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, inside);
  EXPECT_TRUE(formatter.notes()[0].open);
  EXPECT_FALSE(pane.textCursor().hasSelection());
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, inside);
  EXPECT_FALSE(formatter.notes()[0].open);
  // A click on plain text opens nothing.
  c.setPosition(2);
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.cursorRect(c).center() + QPoint(3, 0));
  for (const NoteRecord& n : formatter.notes()) EXPECT_FALSE(n.open);
  pane.hide();
}

TEST_F(Pane, PopupMenu_OnlyWithASelection_CopyThenFullTextSearch) {
  show(kSutra);
  EXPECT_EQ(pane.create_popup_menu(), nullptr);

  QTextCursor c(pane.document());
  c.setPosition(7);
  c.setPosition(11, QTextCursor::KeepAnchor);
  pane.setTextCursor(c);
  std::unique_ptr<QMenu> menu(pane.create_popup_menu());
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("複製"));
  EXPECT_EQ(actions[0]->data().toInt(), FShow::kCommandCopy);
  EXPECT_EQ(actions[1]->text(), QStringLiteral("全文檢索"));
  EXPECT_EQ(actions[1]->data().toInt(), FShow::kCommandFullTextSearch);
  EXPECT_TRUE(actions[1]->isEnabled());

  QStringList searched;
  QObject::connect(&pane, &FShow::full_text_search_requested, [&](const QString& t) { searched << t; });
  actions[1]->trigger();
  EXPECT_EQ(searched, QStringList{QStringLiteral("如是我聞")});
}

TEST_F(Pane, SelectionOfOnlyAPicture_GivesNoSearch) {
  show(kSutra);
  const int at = static_cast<int>(positions_of(*pane.document()).find(u'\uFFFC'));
  QTextCursor c(pane.document());
  c.setPosition(at);
  c.setPosition(at + 1, QTextCursor::KeepAnchor);
  pane.setTextCursor(c);
  std::unique_ptr<QMenu> menu(pane.create_popup_menu());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->actions()[1]->isEnabled());
  int searches = 0;
  QObject::connect(&pane, &FShow::full_text_search_requested, [&](const QString&) { ++searches; });
  pane.search_selection();
  EXPECT_EQ(searches, 0);
}

TEST_F(Pane, Copy_PutsPlainTextHtmlAndRtfThatReadsBack) {
  show(kSutra);
  const std::u16string shown = positions_of(*pane.document());
  const int from = static_cast<int>(shown.find(u"舍衛國"));
  const int to = static_cast<int>(shown.find(u"皆是"));
  QTextCursor c(pane.document());
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  pane.setTextCursor(c);
  pane.copy();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QStringLiteral("舍衛國。\n二與大比丘僧千二百五十人俱"));
  EXPECT_TRUE(data->html().contains(QStringLiteral("千二百五十人俱")));
  const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
  ASSERT_FALSE(rtf.isEmpty());
  EXPECT_EQ(data->data(QStringLiteral("application/rtf")), rtf);
  const RtfReadResult read = read_rtf(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size())));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.content.plain_text() == u"舍衛國。\n二與大比丘僧千二百五十人俱\uFFFC") << rtf.toStdString();
  ASSERT_EQ(read.content.pictures.size(), 1u);
  EXPECT_TRUE(read.content.pictures[0].bitmap.has_value());
  // The note label keeps its blue and the body its face and size.
  const RtfPiece* label = nullptr;
  for (const RtfPiece& p : read.content.pieces) {
    if (p.kind == RtfPiece::kText && p.text == u"二") label = &p;
  }
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->format.colour.value_or(0), 0xFF0000u);
  EXPECT_TRUE(label->format.face == u"Noto Serif CJK TC");
  EXPECT_EQ(label->format.charset, 136u);
  EXPECT_EQ(label->format.half_points, 28);
}

TEST_F(Pane, Lines_FirstVisibleLineOfPositionAndScrolling) {
  std::u16string text;
  for (int i = 0; i < 1000; ++i) {
    text += u"第";
    text += QString::number(i).toStdU16String();
    text += u"行經文經文經文經文¤^";
  }
  show(text);
  pane.show();
  EXPECT_EQ(pane.line_count(), 1001);
  EXPECT_EQ(pane.first_visible_line(), 0);
  const QTextBlock block10 = pane.document()->findBlockByNumber(10);
  EXPECT_EQ(pane.line_from_char(block10.position()), 10);
  EXPECT_EQ(pane.line_from_char(block10.position() + 2), 10);
  pane.line_scroll(5);
  EXPECT_EQ(pane.first_visible_line(), 5);
  pane.line_scroll(-2);
  EXPECT_EQ(pane.first_visible_line(), 3);
  pane.line_scroll(-100);
  EXPECT_EQ(pane.first_visible_line(), 0);
  pane.line_scroll(1000);  // as far as the text goes
  EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());

  // A document the control lays out by itself goes only as far as the
  // viewport; the line operations still see the whole text.
  pane.line_scroll(-1000);
  auto* same = new QTextDocument(&pane);
  load_rtf(doc.GetRtf(), *same, {});
  pane.setDocument(same);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane.line_count(), 1001);
  EXPECT_EQ(pane.line_from_char(pane.document()->characterCount() - 1), 1000);
  pane.hide();
}

TEST_F(Pane, WrappedParagraph_CountsEveryLaidOutLine) {
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"經";
  show(text + u"¤^尾");
  pane.show();
  const int lines = pane.line_count();
  EXPECT_GT(lines, 3);
  EXPECT_EQ(pane.line_from_char(200 + 1), lines - 1);
  pane.hide();
}

TEST(RtfTextDocument, RefusedRtf_LeavesTheDocumentEmpty) {
  QTextDocument d;
  d.setPlainText(QStringLiteral("old"));
  std::string error;
  EXPECT_FALSE(load_rtf("{\\rtf1 unclosed", d, {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(d.isEmpty());
}

TEST(RtfTextDocument, ControlUnitsInText_KeepOnePositionEach) {
  QTextDocument d;
  ASSERT_TRUE(load_rtf("{\\rtf1 a\\u13?\\u10?b\\u8233?\\u64976?\\u65532?c}", d, {}));
  EXPECT_TRUE(positions_of(d) == u"a\n\nb\n\uFFFD\uFFFDc");
}

// Whatever the reader accepts, however damaged, fills the document with
// exactly as many positions as the reader counted.
TEST_F(Pane, DamagedRtfThatReads_FillsExactlyItsPositions) {
  RtfRunSink sink(doc);
  markup.format(kSutra, sink, nullptr);
  const std::string rtf = doc.GetRtf();
  std::mt19937 random(7);
  const std::string bytes = "{}\\'0123456789abcdef-; u\x80\xff\r\n";
  int filled = 0;
  for (int round = 0; round < 400; ++round) {
    std::string damaged = rtf;
    for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = bytes[random() % bytes.size()];
    const RtfReadResult read = read_rtf(damaged);
    if (!read.ok) continue;
    QTextDocument d;
    fill_text_document(read.content, d, {});
    EXPECT_EQ(d.characterCount() - 1, read.content.length()) << damaged;
    ++filled;
  }
  EXPECT_GT(filled, 50);
}

// One look at the pane as a reader sees it: titles, body, an opened note, a
// variant in red, a picture glyph. Saved for a person to look at.
TEST_F(Pane, Screenshot_OfAFormattedText) {
  pane.resize(720, 420);
  const std::u16string text =
      u"¤@佛說阿彌陀經§@¤^"
      u"姚秦三藏法師鳩摩羅什譯¤^"
      u"如是我聞¤#一#舊譯云聞如是§#一時佛在舍衛國祇樹給孤獨園，與大比丘僧千二百五十人俱，皆是大阿羅漢¤Gglyph§G，"
      u"眾所知識：長老舍利弗、摩訶目犍連、摩訶迦葉、摩訶迦旃延、摩訶俱¤X郗>絺§X羅、離婆多、周利槃陀伽、難陀、阿難陀、羅睺羅、"
      u"憍梵波提、賓頭盧頗羅墮、迦留陀夷、摩訶劫賓那、薄拘羅、阿㝹樓馱¤#二#宋元明三本作阿耨樓馱§#，如是等諸大弟子。¤^"
      u"并諸菩薩摩訶薩：文殊師利法王子、阿逸多菩薩、乾陀訶提菩薩、常精進菩薩，與如是等諸大菩薩，及釋提桓因等，"
      u"無量諸天大眾俱。";
  show(text);
  ASSERT_TRUE(pane.toggle_note_at(formatter.notes()[0].start));
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  const QImage shot = pane.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  const QString path = QDir(QStringLiteral(CORVEL_SCREENSHOT_DIR)).filePath(QStringLiteral("fshow.png"));
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
  // Not a blank page: the text is drawn in more than one colour.
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y) & 0xF0F0F0);
  }
  EXPECT_GT(colours.size(), 4);
  pane.hide();
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

// A run in a Big5 font tries the traditional faces after its own; any
// other run the general list.
TEST(CharFormat, Big5RunsFallBackToTheTraditionalFacesFirst) {
  RtfLoadOptions options;
  options.fallback_families = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK TC")};
  options.fallback_families_big5 = {QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Serif CJK SC")};
  RtfCharFormat traditional;
  traditional.face = u"細明體";
  traditional.charset = 136;
  RtfCharFormat simplified = traditional;
  simplified.face = u"宋体";
  simplified.charset = 134;
  EXPECT_EQ(char_format_for(traditional, options).fontFamilies().toStringList(),
            QStringList(
                {QStringLiteral("細明體"), QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Serif CJK SC")}));
  EXPECT_EQ(
      char_format_for(simplified, options).fontFamilies().toStringList(),
      QStringList({QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK TC")}));
  options.fallback_families_big5.clear();
  EXPECT_EQ(char_format_for(traditional, options).fontFamilies().toStringList().value(1),
            QStringLiteral("Noto Serif CJK SC"));
}

}  // namespace
}  // namespace corvel
