/*
 * Draws a tree item as usual and puts its hit count after the caption. paint() and sizeHint() both
 * ask count_text(), where an empty string means no count, and both allow the count's width plus
 * the gap, so an item given its hinted width has room for the two.
 */
#include "shell/tree/tree_count_delegate.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>

#include "shell/tree/sdd_tree_ctrl.h"

namespace corvel {
namespace {

constexpr int kGap = 6;

}  // namespace

TreeCountDelegate::TreeCountDelegate(Counter hits_of, QObject* parent)
    : QStyledItemDelegate(parent), hits_of_(std::move(hits_of)) {}

QString TreeCountDelegate::count_text(const QModelIndex& index) const {
  if (!hits_of_ || !index.isValid() || index.data(CSddTreeCtrl::kPlaceholderRole).toBool()) return {};
  const int64_t n = hits_of_(CSddTreeCtrl::item_data(index));
  // The fixed English locale groups digits the same way on every system: 1234 reads 1,234.
  return n > 0 ? QLocale(QLocale::English).toString(static_cast<qlonglong>(n)) : QString();
}

void TreeCountDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString count = count_text(index);
  if (count.isEmpty()) return QStyledItemDelegate::paint(painter, option, index);
  // The caption is drawn as always, leaving room at the right for the
  // count, which is drawn in the palette's quieter text colour (or the
  // selection's when the item is selected).
  QStyleOptionViewItem caption = option;
  // Filled in only to measure the caption; the base class gets an option of its own below.
  initStyleOption(&caption, index);
  const int width = option.fontMetrics.horizontalAdvance(count) + kGap;
  const int text_width = option.fontMetrics.horizontalAdvance(caption.text);
  const int icon_width = caption.decorationSize.width() + 8;
  const int wanted = icon_width + text_width + width;
  QStyleOptionViewItem shortened = option;
  if (wanted > option.rect.width()) shortened.rect.setRight(option.rect.right() - width);
  QStyledItemDelegate::paint(painter, shortened, index);
  painter->save();
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QPalette::ColorGroup group = option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
  painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
  QRect at = option.rect;
  // The count follows the caption, or sits at the right edge when space is short. In a row 200
  // wide from 0, with 24 for the icon, 150 of text and 36 for the count, wanted is 210, so the
  // count starts at min(180, 169) = 169.
  at.setLeft(std::min(option.rect.left() + wanted - width + kGap, option.rect.right() - width + kGap));
  painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter, count);
  painter->restore();
}

QSize TreeCountDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const QString count = count_text(index);
  if (!count.isEmpty()) size.rwidth() += option.fontMetrics.horizontalAdvance(count) + kGap;
  return size;
}

}  // namespace corvel
