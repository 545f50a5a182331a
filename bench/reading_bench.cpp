// Times the reading pane's half of showing a part: the RTF read back, the
// document filled, FShow::SetText as a whole (format, RTF, load, links), and
// a note opened and closed in place. Runs on the offscreen platform unless
// another one is asked for.
#include <QApplication>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <string>

#include "render/fshow.h"
#include "render/reading_formatter.h"
#include "render/rtf_reader.h"
#include "render/rtf_text_document.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A part of about `units` characters: lines of 20 characters each with a
// line marker, a note every fourth line, a title at the start.
std::u16string synthetic_part(size_t units) {
  const std::u16string body = u"如是我聞一時佛在舍衛國祇樹給孤獨園與大比";
  std::u16string text = u"¤@佛說阿彌陀經§@¤^";
  for (int line = 0; text.size() < units; ++line) {
    char16_t label[16];
    const std::string id = std::to_string(1000 + line / 29) + "a" + (line % 29 < 9 ? "0" : "") +
                           std::to_string(line % 29 + 1);
    for (size_t i = 0; i < id.size(); ++i) label[i] = static_cast<char16_t>(id[i]);
    text += u"¤L" + std::u16string(label, id.size()) + u"¤L" + body;
    if (line % 4 == 0) text += u"¤#注#宋元明三本作某字§#";
    if (line % 10 == 9) text += u"¤^";
  }
  return text;
}

void add_styles(corvel::TRtfDocument& doc) {
  const std::u16string face = u"Noto Serif CJK TC";
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17}) {
    corvel::TRtfStyleDef def{.id = id, .face = face, .charset = 136, .size = id >= 4 && id <= 6 ? 22 : 28};
    def.superscript = id == 1 || id == 3 || id == 5;
    if (id == 6) def.textColour = 0x008000;
    if (id == 7 || id == 8) def.textColour = 0xFF0000;
    doc.AddStyle(def);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::TRtfDocument doc;
  add_styles(doc);
  corvel::MarkupFormatter markup;
  corvel::TMarkupReadingFormatter formatter(markup, doc);
  corvel::FShow pane(doc, formatter);
  pane.resize(900, 700);
  pane.show();

  for (size_t units : {20000u, 100000u, 400000u}) {
    const std::u16string part = synthetic_part(units);
    markup.notes().clear();
    doc.ClearObjects();
    corvel::RtfRunSink sink(doc);
    auto t = Clock::now();
    markup.format(part, sink, nullptr);
    const std::string rtf = doc.GetRtf();
    const double format_ms = ms_since(t);

    t = Clock::now();
    const corvel::RtfReadResult read = corvel::read_rtf(rtf);
    const double read_ms = ms_since(t);

    QTextDocument filled;
    t = Clock::now();
    corvel::fill_text_document(read.content, filled, {});
    const double fill_ms = ms_since(t);

    t = Clock::now();
    corvel::load_rtf(rtf, *pane.document(), {});
    const double pane_load_ms = ms_since(t);
    t = Clock::now();
    app.processEvents();
    pane.line_count();  // lays the rest out
    const double layout_ms = ms_since(t);

    markup.notes().clear();
    t = Clock::now();
    pane.SetText(part);
    app.processEvents();
    const double show_ms = ms_since(t);

    // The last note: every later position is shifted, none follow it.
    const int first = markup.notes().front().start;
    t = Clock::now();
    pane.toggle_note_at(first);
    pane.toggle_note_at(first);
    app.processEvents();
    const double toggle_ms = ms_since(t);

    t = Clock::now();
    const int lines = pane.line_count();
    pane.scroll_to_position(pane.document()->characterCount() / 2);
    const int top = pane.first_visible_line();
    const double lines_ms = ms_since(t);

    std::printf(
        "part %7zu units, %6zu RTF bytes, %5zu notes: format+GetRtf %7.1f ms, read_rtf %6.1f ms, fill %7.1f ms, "
        "into the pane %7.1f ms, its layout %7.1f ms; SetText %7.1f ms, note open+close %6.1f ms, "
        "%5d lines (scroll to middle: line %d) %6.1f ms\n",
        part.size(), rtf.size(), markup.notes().size(), format_ms, read_ms, fill_ms, pane_load_ms, layout_ms, show_ms,
        toggle_ms, lines, top, lines_ms);
  }
  return 0;
}
