#pragma once
// Draws a cell whose text holds "¤u" … "§u" marks: the marked runs in a font
// of 0.7 times the cell font's height, the rest in the cell font, left to
// right on one line up to the cell's right edge. Other cells draw as usual.
#include <QStyledItemDelegate>

namespace corvel {

class SizedTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace corvel
