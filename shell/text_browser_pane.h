#pragma once
// The reading control until the RTF reading pane (FShow) takes its place:
// a read-only QTextBrowser into which the markup formatter writes directly,
// run by run, in the character formats of the reading document's styles.
// It counts positions exactly as the formatter does (a line break is one
// block separator, a picture one image character), so the hit positions the
// formatter records are positions in this document. Notes are shown as the
// formatter writes them; opening them in place is FShow's.
#include <QTextBrowser>

#include "shell/reading_view.h"
#include "text/markup_formatter.h"

namespace corvel {

class TRtfDocument;

class CTextBrowserPane final : public QTextBrowser, public TReadingView {
 public:
  CTextBrowserPane(const TRtfDocument& styles, QWidget* parent = nullptr);

  QWidget* widget() override { return this; }
  void SetPictureFolder(const std::u16string& folder) override;
  void ResetStartLine() override;
  void ShowPart(const std::u16string& text, HitState* hits) override;
  int FirstVisibleLine() const override;
  int LineFromChar(int position) const override;
  void LineScroll(int lines) override;
  QString PlainText() const override { return toPlainText(); }

  MarkupFormatter& formatter() { return formatter_; }

 private:
  // Top edge of every laid-out line, in document coordinates.
  std::vector<double> LineTops() const;

  const TRtfDocument& styles_;
  MarkupFormatter formatter_;
};

}  // namespace corvel
