#include "shell/search/query_error_tip.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace corvel {
namespace {

constexpr int kCaretHeight = 6;
constexpr int kMargin = 4;

}  // namespace

QueryErrorTip::QueryErrorTip(QComboBox* box) : QWidget(box->window()), box_(box) {
  setObjectName(QStringLiteral("query_error"));
  setAccessibleName(QStringLiteral("檢索式錯誤"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void QueryErrorTip::show_error(int position, int length, const QString& message) {
  message_ = message;
  QLineEdit* edit = box_ ? box_->lineEdit() : nullptr;
  caret_in_box_ = 0;
  if (edit) {
    const int at = std::clamp(position, 0, static_cast<int>(edit->text().size()));
    // The caret's place as the box draws it (after its own scrolling),
    // then what is wrong selected, for the next key to replace.
    edit->setCursorPosition(at);
    const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    caret_in_box_ = edit->mapTo(box_, cursor.center()).x();
    if (length > 0) edit->setSelection(at, std::min(length, static_cast<int>(edit->text().size()) - at));
  }
  place();
  setAccessibleDescription(message_);
  setToolTip(message_);
  show();
  raise();
  update();
}

void QueryErrorTip::dismiss() {
  message_.clear();
  hide();
}

QSize QueryErrorTip::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(message_) + 2 * kMargin + 2, fm.height() + kCaretHeight + 2 * kMargin};
}

void QueryErrorTip::place() {
  if (!box_) return;
  const QPoint below = box_->mapTo(window(), QPoint(0, box_->height()));
  const QSize size = sizeHint();
  // Under the box, as wide as the message; the caret stays under its
  // character even where the message is narrower than the box.
  const int width = std::max(size.width(), caret_in_box_ + kCaretHeight + kMargin);
  int left = below.x();
  if (left + width > window()->width()) left = std::max(0, window()->width() - width);
  setGeometry(left, below.y(), width, size.height());
  caret_x_ = below.x() + caret_in_box_ - left;
}

void QueryErrorTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ground(0xff, 0xf4, 0xe0), edge(0xc0, 0x40, 0x20);
  const QRectF box(0.5, kCaretHeight + 0.5, width() - 1.0, height() - kCaretHeight - 1.0);
  QPainterPath outline;
  outline.addRect(box);
  // The caret: a small triangle pointing up at the place.
  QPainterPath caret;
  caret.moveTo(caret_x_ - kCaretHeight, kCaretHeight + 0.5);
  caret.lineTo(caret_x_, 0.5);
  caret.lineTo(caret_x_ + kCaretHeight, kCaretHeight + 0.5);
  caret.closeSubpath();
  p.fillPath(outline.united(caret), ground);
  p.setPen(edge);
  p.drawPath(outline.united(caret));
  p.setPen(edge.darker(130));
  p.drawText(box.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignLeft | Qt::AlignVCenter, message_);
}

}  // namespace corvel
