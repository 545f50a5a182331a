/*
 * Cells without the small-text mark go to the base class. For the others the style draws the cell
 * with its text emptied, and the runs from sized_runs are laid over it, each starting where the
 * measured width of the one before ended.
 */
#include "shell/grid/sized_text_delegate.h"

#include <QApplication>
#include <QPainter>

#include "shell/grid/grid_rows.h"
#include "text/markup_vocabulary.h"

namespace corvel {

void SizedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.contains(QStringView(kSmallOpen))) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  opt.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  QFont normal = opt.font;
  QFont small = normal;
  // A font set in points has a pixel size of -1, so each kind is scaled in its own unit. 15 pixels
  // give 10.5, cut to 10; the floor of 1 keeps a one-pixel font above 0.
  if (normal.pixelSize() > 0)
    small.setPixelSize(std::max(1, static_cast<int>(normal.pixelSize() * 0.7)));
  else
    small.setPointSizeF(normal.pointSizeF() * 0.7);
  const QRect cell = opt.rect.adjusted(3, 0, -3, 0);
  painter->save();
  painter->setClipRect(opt.rect);
  painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  int x = cell.left();
  // Both sizes share the normal font's baseline: a height of 30, ascent 15 and descent 5 put it 20
  // below the top.
  const int baseline = cell.top() + (cell.height() + QFontMetrics(normal).ascent() - QFontMetrics(normal).descent()) / 2;
  for (const SizedRun& run : sized_runs(text.toStdU16String())) {
    if (x >= cell.right()) break;
    const QFont& f = run.small ? small : normal;
    const QString s = QString::fromStdU16String(run.text);
    painter->setFont(f);
    painter->drawText(QPoint(x, baseline), s);
    x += QFontMetrics(f).horizontalAdvance(s);
  }
  painter->restore();
}

}  // namespace corvel
