#pragma once
// Draws the hits a search has under a tree item beside its caption ("全唐詩
// 1,234"), asking for the count of the items it draws only, so the tree
// stays lazy. No count (0, or no search active) draws the item as before.
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>

namespace corvel {

class TreeCountDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // hits_of(item data) → the hits under the item (see tree_item_data.h).
  using Counter = std::function<int64_t(uint32_t item_data)>;
  explicit TreeCountDelegate(Counter hits_of, QObject* parent = nullptr);

  // The count text drawn for an item ("" for none).
  QString count_text(const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  Counter hits_of_;
};

}  // namespace corvel
