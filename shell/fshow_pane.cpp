#include "shell/fshow_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextFrame>
#include <algorithm>
#include <QTextBlock>
#include <QTextLayout>

#include "shell/hit_presentation.h"
#include "text/index_unit.h"
#include "render/page_typesetting.h"
#include "shell/script_choice.h"

namespace corvel {

CFShowPane::CFShowPane(TRtfDocument& rtf, QWidget* parent) : reading_(formatter_, rtf) {
  show_ = new FShow(rtf, reading_, parent);
  show_->setReadOnly(true);
  show_->setLineWrapMode(QTextEdit::WidgetWidth);
  show_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  show_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  show_->setFrameShape(QFrame::NoFrame);
  show_->document()->setDocumentMargin(18);
  options_.dpi = show_->logicalDpiX() > 0 ? show_->logicalDpiX() : 96.0;
  show_->set_load_options(options_);
  // The page's layout and the current hit's mark go over every load, the
  // ones after a note with markup in it is opened too.
  show_->set_after_load([this](QTextDocument& doc) {
    typeset_page(doc, reading_.titles());
    const std::vector<int32_t>& positions = reading_.shown_hit_positions();
    // A hit of one reading only is marked under, before the current hit's
    // mark goes over it.
    if (hits_ && hits_->active && hits_->search_reading != 0)
      for (size_t h = 0; h < hits_->hits.size() && h < positions.size(); ++h)
        if (hits_->hits[h].reading != HitRecord::kInBothReadings)
          mark_one_reading_hit(doc, positions[h], unit_count(hits_->term), hits_->hits[h].reading);
    if (hits_ && hits_->active && hits_->current < positions.size()) {
      // A similar search's place or an aligned passage has its own length.
      const uint32_t own = hits_->current < hits_->hits.size() ? hits_->hits[hits_->current].length : 0;
      const size_t length = own != 0 ? own : hits_->term.size();
      // A hit wholly inside a variant site has no character in the hit colours.
      if (mark_current_hit(doc, positions[hits_->current], length) == 0 && own == 0 &&
          hits_->current < hits_->hits.size())
        mark_current_hit_in_site(doc, positions[hits_->current], unit_count(hits_->term),
                                 hits_->hits[hits_->current].reading);
    }
    if (!showing_part_ && hit_positions_listener_) hit_positions_listener_(positions);
    column_.fit();
  });
  // A note opened or closed in place moves the hits after it, without a pass.
  QObject::connect(show_, &FShow::note_toggled, show_, [this] {
    if (hit_positions_listener_) hit_positions_listener_(reading_.shown_hit_positions());
  });
  // The viewport's own resize comes after the scroll area has laid it out.
  show_->viewport()->installEventFilter(&column_);
  column_.pane = show_;
}

bool CFShowPane::ColumnFit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && pane && watched == pane->viewport()) fit();
  return QObject::eventFilter(watched, event);
}

void CFShowPane::ColumnFit::fit() {
  const double character = pane->fontMetrics().horizontalAdvance(QChar(0x4E2D)) * zoom;
  const int margin = column_margin(pane->viewport()->width(), std::max(character, 16.0 * zoom), 18);
  QTextFrame* root = pane->document()->rootFrame();
  QTextFrameFormat f = root->frameFormat();
  if (static_cast<int>(f.leftMargin()) == margin && static_cast<int>(f.rightMargin()) == margin) return;
  f.setLeftMargin(margin);
  f.setRightMargin(margin);
  root->setFrameFormat(f);
}

CFShowPane::~CFShowPane() { delete show_.data(); }

void CFShowPane::set_picture_folder(const std::string& data_folder, const std::u16string& folder) {
  formatter_.settings.data_folder = data_folder;
  formatter_.settings.picture_folder = folder;
}

void CFShowPane::reset_start_line() { formatter_.settings.start_line.clear(); }

std::vector<int32_t> CFShowPane::show_part(const std::u16string& text, const HitState* hits) {
  formatter_.notes().clear();
  reading_.set_hit_state(hits);
  hits_ = hits;
  showing_part_ = true;
  show_->SetText(text);
  showing_part_ = false;
  column_.fit();
  return reading_.shown_hit_positions();
}

void CFShowPane::set_variant_choice(VariantChoice choice) {
  formatter_.settings.variant_choice = choice;
  reshow();
}

void CFShowPane::reshow() {
  if (show_->text().empty()) return;
  const int top = show_->first_visible_line();
  show_->refresh(true);
  column_.fit();
  show_->line_scroll(top - show_->first_visible_line());
}

void CFShowPane::scroll_to_context(int position) {
  QTextDocument* doc = show_->document();
  position = std::clamp(position, 0, std::max(0, doc->characterCount() - 1));
  // The page's layout may have changed the frame's margins after the last
  // layout: lay the whole text out now and let the scroll bar learn its
  // height, so that the value below is not cut to a stale range.
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  layout->blockBoundingRect(doc->lastBlock());
  emit layout->documentSizeChanged(layout->documentSize());
  const QTextBlock block = doc->findBlock(position);
  double top = 0;
  if (block.isValid() && block.layout()) {
    top = block.layout()->position().y();
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (line.isValid()) top += line.y();
  }
  QScrollBar* bar = show_->verticalScrollBar();
  bar->setValue(scroll_value_for_hit(top, show_->viewport()->height(), bar->maximum()));
}

QString CFShowPane::plain_text() const { return show_->toPlainText(); }

void CFShowPane::set_fallback_faces(const QStringList& faces, const QStringList& big5_faces) {
  options_.fallback_families = faces;
  options_.fallback_families_big5 = big5_faces;
  show_->set_load_options(options_);
}

void CFShowPane::apply_display_script() {
  const ScriptChoice choice = display_script();
  if (choice == ScriptChoice::kStored) {
    reading_.set_shown_text_transform(nullptr);
  } else {
    reading_.set_shown_text_transform([choice](std::u16string_view s) { return in_script(s, choice); });
  }
  reshow();
}

void CFShowPane::set_font_scale(double scale) {
  options_.font_scale = scale;
  column_.zoom = scale;
  show_->set_load_options(options_);
  reshow();
}

}  // namespace corvel
