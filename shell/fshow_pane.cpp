#include "shell/fshow_pane.h"

#include "corpus/data_folder.h"

namespace corvel {

CFShowPane::CFShowPane(TRtfDocument& rtf, QWidget* parent) : reading_(formatter_, rtf) {
  show_ = new FShow(rtf, reading_, parent);
  show_->setReadOnly(true);
  show_->setLineWrapMode(QTextEdit::WidgetWidth);
  show_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  show_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  show_->setFrameShape(QFrame::NoFrame);
  show_->document()->setDocumentMargin(18);
  RtfLoadOptions options;
  options.dpi = show_->logicalDpiX() > 0 ? show_->logicalDpiX() : 96.0;
  show_->SetLoadOptions(options);
}

CFShowPane::~CFShowPane() { delete show_.data(); }

void CFShowPane::SetPictureFolder(const std::u16string& folder) { formatter_.settings.picture_folder = folder; }

void CFShowPane::ResetStartLine() { formatter_.settings.start_line.clear(); }

void CFShowPane::ShowPart(const std::u16string& text, HitState* hits) {
  formatter_.notes().clear();
  formatter_.settings.data_folder = data_folder();
  reading_.SetHitState(hits);
  show_->SetText(text);
}

QString CFShowPane::PlainText() const { return show_->toPlainText(); }

void CFShowPane::SetFallbackFaces(const QStringList& faces) {
  RtfLoadOptions options;
  options.dpi = show_->logicalDpiX() > 0 ? show_->logicalDpiX() : 96.0;
  options.fallbackFamilies = faces;
  show_->SetLoadOptions(options);
}

}  // namespace corvel
