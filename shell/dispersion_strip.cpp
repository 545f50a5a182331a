/*
 * Draws a narrow map of the pane's text and turns clicks on it into jumps. The strip stores no
 * hits: painting and clicking both call tick_rows, which asks the positions callback afresh and
 * scales each hit's height in the document to a strip row. Rows keep the index of their hit, so
 * the same number serves for the current hit, the nearest hit and the jump. Changes of scroll
 * value, scroll range or document size only schedule a repaint.
 */
#include "shell/dispersion_strip.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>
#include <cstdlib>

namespace corvel {
namespace {

// Margin kept above and below the ticks so that the first and last stay
// whole.
constexpr int kInset = 2;

}  // namespace

DispersionStrip::DispersionStrip(QTextEdit& pane, std::function<std::vector<int32_t>()> positions,
                                 std::function<int()> current, std::function<void(uint32_t)> jump, QWidget* parent)
    : QWidget(parent),
      pane_(pane),
      positions_(std::move(positions)),
      current_(std::move(current)),
      jump_(std::move(jump)) {
  setObjectName(QStringLiteral("dispersion_strip"));
  setAccessibleName(QStringLiteral("檢索詞在本篇中的分佈"));
  setToolTip(QStringLiteral("本篇各筆的位置：點擊跳到該筆"));
  setCursor(Qt::PointingHandCursor);
  setFixedWidth(kWidth);
  connect(pane_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  connect(pane_.verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update(); });
  connect(pane_.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { update(); });
}

bool DispersionStrip::place_beside() {
  QWidget* holder = pane_.parentWidget();
  auto* box = holder ? qobject_cast<QBoxLayout*>(holder->layout()) : nullptr;
  const int at = box ? box->indexOf(&pane_) : -1;
  if (at < 0) {
    hide();
    return false;
  }
  // The pane and the strip side by side, where the pane was.
  const int stretch = box->stretch(at);
  // The stretch is read before this removal because it belongs to the layout item that goes away
  // here; the index stays good for inserting the row in the same place.
  box->removeWidget(&pane_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(&pane_, 1);
  setParent(holder);
  row->addWidget(this);
  box->insertLayout(at, row, stretch > 0 ? stretch : 1);
  // setParent leaves a widget hidden, so it has to be shown again.
  show();
  return true;
}

std::vector<int> DispersionStrip::tick_rows() const {
  std::vector<int> rows;
  const std::vector<int32_t> positions = positions_ ? positions_() : std::vector<int32_t>();
  QTextDocument* doc = pane_.document();
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  const double height = layout->documentSize().height();
  // The inset at both ends and one more pixel are taken off so that even the five-pixel mark of
  // the current hit fits. A strip 105 high has a span of 100: rows run from 2 to 102, and the mark
  // at 102 covers 100 to 104, the last pixel row.
  const int span = std::max(1, this->height() - 2 * kInset - 1);
  rows.reserve(positions.size());
  for (const int32_t p : positions) {
    if (p < 0 || height <= 0) {
      // An unplaced hit still takes a slot, otherwise the rows after it would belong to the wrong
      // hits.
      rows.push_back(-1);
      continue;
    }
    const QTextBlock block = doc->findBlock(p);
    if (!block.isValid()) {
      rows.push_back(-1);
      continue;
    }
    double y = layout->blockBoundingRect(block).top();
    if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0) {
      // Line lookup counts from the start of the block, not of the document. Adding the line's
      // offset gives hits in one long paragraph their own heights; a block without laid-out lines
      // falls back to its top.
      const QTextLine line = lines->lineForTextPosition(p - block.position());
      if (line.isValid()) y += line.y();
    }
    rows.push_back(kInset + static_cast<int>(std::lround(y / height * span)));
  }
  return rows;
}

int DispersionStrip::hit_at(int y) const {
  const std::vector<int> rows = tick_rows();
  int best = -1, distance = 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (rows[static_cast<size_t>(i)] < 0) continue;
    const int d = std::abs(rows[static_cast<size_t>(i)] - y);
    // The strict comparison leaves a tie with the earlier hit: with rows 10 and 20, a click at 15
    // picks the first.
    if (best < 0 || d < distance) best = i, distance = d;
  }
  return best;
}

void DispersionStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = pane_.palette();
  p.fillRect(rect(), pal.color(QPalette::AlternateBase));
  // The part of the text in view.
  const QScrollBar* bar = pane_.verticalScrollBar();
  // The scroll range leaves out the last page, so the page step is added to get the whole text.
  // With a range of 0 to 300, a page of 100 and a span of 100, value 150 gives a band 25 high
  // starting at row 39.
  const double total = bar->maximum() - bar->minimum() + bar->pageStep();
  if (total > 0 && bar->maximum() > bar->minimum()) {
    const int span = height() - 2 * kInset;
    const int top = kInset + static_cast<int>((bar->value() - bar->minimum()) / total * span);
    const int length = std::max(4, static_cast<int>(bar->pageStep() / total * span));
    QColor view = pal.color(QPalette::Mid);
    view.setAlpha(70);
    p.fillRect(QRect(0, top, width(), length), view);
  }
  // A line parts the strip from the scroll bar's groove.
  p.setPen(pal.color(QPalette::Mid));
  p.drawLine(0, 0, 0, height());
  const std::vector<int> rows = tick_rows();
  const int current = current_ ? current_() : -1;
  const QColor tick = pal.color(QPalette::Highlight);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const int y = rows[static_cast<size_t>(i)];
    // The current hit is left for last so that neighbouring ticks cannot cover it.
    if (y < 0 || i == current) continue;
    p.fillRect(QRect(2, y - 1, width() - 3, 3), tick);
  }
  // The current hit: the text colour, longer and taller, over the others.
  if (current >= 0 && current < static_cast<int>(rows.size()) && rows[static_cast<size_t>(current)] >= 0) {
    const int y = rows[static_cast<size_t>(current)];
    p.fillRect(QRect(1, y - 2, width() - 1, 5), pal.color(QPalette::Text));
  }
}

void DispersionStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int hit = hit_at(static_cast<int>(event->position().y()));
  if (hit >= 0 && jump_) jump_(static_cast<uint32_t>(hit));
}

}  // namespace corvel
