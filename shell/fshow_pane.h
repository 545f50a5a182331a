#pragma once
// The text view's reading control: the RTF reading pane (FShow) over the
// markup formatter and the process-wide RTF document.
//
// Ownership: the pane owns the formatter and the FShow widget (a child of
// the parent given), and deletes the widget before the formatter it reads.
#include <QPointer>

#include "render/fshow.h"
#include "render/reading_formatter.h"
#include "shell/reading_view.h"
#include "text/markup_formatter.h"

namespace corvel {

class CFShowPane final : public TReadingView {
 public:
  CFShowPane(TRtfDocument& rtf, QWidget* parent);
  ~CFShowPane() override;
  CFShowPane(const CFShowPane&) = delete;
  CFShowPane& operator=(const CFShowPane&) = delete;

  QWidget* widget() override { return show_; }
  FShow& show() { return *show_; }
  MarkupFormatter& formatter() { return formatter_; }
  // The line table of the part on screen, kept in step with opened notes.
  const std::vector<LineRecord>& Lines() { return reading_.Lines(); }

  void SetPictureFolder(const std::u16string& folder) override;
  void ResetStartLine() override;
  void ShowPart(const std::u16string& text, HitState* hits) override;
  int FirstVisibleLine() const override { return show_->FirstVisibleLine(); }
  int LineFromChar(int position) const override { return show_->LineFromChar(position); }
  void LineScroll(int lines) override { show_->LineScroll(lines); }
  QString PlainText() const override;

  // The faces tried when a run's own face is not installed.
  void SetFallbackFaces(const QStringList& faces);

 private:
  MarkupFormatter formatter_;
  TMarkupReadingFormatter reading_;
  QPointer<FShow> show_;
};

}  // namespace corvel
