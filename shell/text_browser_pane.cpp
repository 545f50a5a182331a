/*
 * Fills a QTextDocument from the markup formatter and translates between character positions,
 * lines and scroll offsets. ShowPart() empties the document and runs the formatter, which calls
 * back into a CursorSink that appends text, breaks and pictures through one cursor. Lines are
 * those laid out on screen, counted from 0, so a wrapped paragraph has several and the numbers
 * change with the pane's width. The line methods therefore force the layout to the end before they
 * count.
 */
#include "shell/text_browser_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "corpus/data_folder.h"
#include "render/rtf_document.h"
#include "shell/device_fonts.h"
#include "text/run_sink.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Writes the formatter's runs at the end of a document: every "\n" becomes a
// block separator and every picture one image character, as the formatter
// counts them.
class CursorSink final : public RunSink {
 public:
  CursorSink(QTextDocument& doc, const TRtfDocument& styles, QTextBlockFormat block)
      : doc_(doc), styles_(styles), cursor_(&doc), block_(block) {
    // An empty document already has one block, which insertBlock() never creates, so its format is
    // set here. The cursor starts at position 0, which is the end only because ShowPart() clears
    // the document first.
    cursor_.setBlockFormat(block_);
  }

  void add_text(std::u16string_view text, int style) override { put(text, CharFormatForStyle(styles_, style)); }

  // Back colours are kept by the document but never written to the RTF the
  // reading control shows, so they are not painted here either.
  void add_colored_text(std::u16string_view text, int style, uint32_t text_rgb, uint32_t) override {
    QTextCharFormat f = CharFormatForStyle(styles_, style);
    f.setForeground(ColorFromRgb(text_rgb));
    put(text, f);
  }

  bool add_picture(const std::string& path, int scale_x, int scale_y) override {
    QImage image(QString::fromStdString(path));
    // On an unreadable picture nothing is inserted and no number is used up; the formatter learns
    // of it from the false.
    if (image.isNull()) return false;
    const QString name = QStringLiteral("corvel-picture:%1").arg(++pictures_);
    doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    // The scales are percentages held to 1..1000: an image 200 wide becomes 100 at scale 50, and 2
    // at scale 0.
    f.setWidth(image.width() * std::clamp(scale_x, 1, 1000) / 100.0);
    f.setHeight(image.height() * std::clamp(scale_y, 1, 1000) / 100.0);
    f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor_.insertImage(f);
    return true;
  }

 private:
  // Splits at line breaks so that each one takes exactly one position. "a\n\nb" gives a, two
  // separators and b: four positions for four characters. The test is <= so that text ending in a
  // break makes one last pass with an empty piece and stops.
  void put(std::u16string_view text, const QTextCharFormat& f) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t nl = text.find(u'\n', start);
      std::u16string_view piece = text.substr(start, nl == std::u16string_view::npos ? text.npos : nl - start);
      if (!piece.empty()) cursor_.insertText(qs(piece), f);
      if (nl == std::u16string_view::npos) break;
      cursor_.insertBlock(block_, f);
      start = nl + 1;
    }
  }

  QTextDocument& doc_;
  const TRtfDocument& styles_;
  QTextCursor cursor_;
  QTextBlockFormat block_;
  int pictures_ = 0;
};

}  // namespace

// The styles are held by reference and must outlive the pane.
CTextBrowserPane::CTextBrowserPane(const TRtfDocument& styles, QWidget* parent)
    : QTextBrowser(parent), styles_(styles) {
  setReadOnly(true);
  setOpenLinks(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  document()->setDocumentMargin(18);
}

void CTextBrowserPane::SetPictureFolder(const std::u16string& folder) { formatter_.settings.picture_folder = folder; }

// ShowPart() does not clear this setting itself.
void CTextBrowserPane::ResetStartLine() { formatter_.settings.start_line.clear(); }

void CTextBrowserPane::ShowPart(const std::u16string& text, HitState* hits) {
  formatter_.notes().clear();
  formatter_.settings.data_folder = data_folder();
  document()->clear();
  QTextBlockFormat block;
  block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  block.setBottomMargin(4);
  CursorSink sink(*document(), styles_, block);
  formatter_.format(text, sink, hits);
  // The view's own cursor is carried along by text inserted at its position, so it is brought back
  // to the start.
  moveCursor(QTextCursor::Start);
  verticalScrollBar()->setValue(0);
}

std::vector<double> CTextBrowserPane::LineTops() const {
  std::vector<double> tops;
  QTextDocument* doc = document();
  // Asking for the last block's rectangle lays the document out to its end.
  doc->documentLayout()->blockBoundingRect(doc->lastBlock());
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    if (!layout) continue;
    // A line's y is relative to its block's layout: a layout at 40 with lines at 0 and 24 gives 40
    // and 64.
    for (int i = 0; i < layout->lineCount(); ++i) tops.push_back(layout->position().y() + layout->lineAt(i).y());
  }
  return tops;
}

int CTextBrowserPane::FirstVisibleLine() const {
  const std::vector<double> tops = LineTops();
  const double y = verticalScrollBar()->value();
  int line = 0;
  for (size_t i = 0; i < tops.size() && tops[i] <= y + 0.5; ++i) line = static_cast<int>(i);
  return line;
}

int CTextBrowserPane::LineFromChar(int position) const {
  QTextDocument* doc = document();
  doc->documentLayout()->blockBoundingRect(doc->lastBlock());
  // The character count includes the final block separator, so the last valid position is one
  // less.
  position = std::clamp(position, 0, std::max(0, doc->characterCount() - 1));
  const QTextBlock target = doc->findBlock(position);
  int line = 0;
  for (QTextBlock b = doc->begin(); b.isValid() && b != target; b = b.next()) {
    if (b.layout()) line += b.layout()->lineCount();
  }
  if (target.isValid() && target.layout() && target.layout()->lineCount() > 0) {
    const QTextLine l = target.layout()->lineForTextPosition(position - target.position());
    if (l.isValid()) line += l.lineNumber();
  }
  return line;
}

void CTextBrowserPane::LineScroll(int lines) {
  if (lines == 0) return;
  const std::vector<double> tops = LineTops();
  if (tops.empty()) return;
  const int target = std::clamp(FirstVisibleLine() + lines, 0, static_cast<int>(tops.size()) - 1);
  // Scroll values are whole numbers, and this rounding matches the tolerance in
  // FirstVisibleLine(): a top of 41.6 or 42.3 scrolls to 42, and either line is then found again
  // as the first visible one. Near the end the scroll bar's maximum may stop the view earlier.
  verticalScrollBar()->setValue(static_cast<int>(std::ceil(tops[static_cast<size_t>(target)] - 0.5)));
}

}  // namespace corvel
