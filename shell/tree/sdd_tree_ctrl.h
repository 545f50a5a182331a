#pragma once
// The catalogue tree: a tree view over items that name catalogue elements.
//
// Items are made lazily: an item's children exist only while the item is
// expanded; a collapsed item that can open holds one empty placeholder child
// so that it shows an expand button. Collapsing deletes the children again.
//
// CSddTreeCtrl holds the item encoding, the lazy expansion, the
// drop-highlight mark, the programmatic-selection flag and the editions
// menu; TSingleTreeCtrl (chapter_tree_ctrl.h) fills it for one directory and
// TChapterTreeCtrl decides how each child is shown and what a selection does.
//
// The tree never owns elements; the directory must outlive its items (call
// Fill again, or set no directory, before the directory is deleted).
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "shell/selection_follower.h"

class QStandardItem;
class QStandardItemModel;

namespace corvel {

class TElement;

class CSddTreeCtrl : public QTreeView {
  Q_OBJECT

 public:
  // Item roles of the model.
  static constexpr int kItemDataRole = Qt::UserRole + 1;  // uint32 kind << 24 | index
  static constexpr int kPlaceholderRole = Qt::UserRole + 2;
  static constexpr int kTopItemRole = Qt::UserRole + 3;
  // The four item images.
  enum Image { kClosedPart = 0, kOpenPart = 1, kBookImage = 2, kLineImage = 3 };

  explicit CSddTreeCtrl(QWidget* parent = nullptr);

  QStandardItemModel* item_model() const { return model_; }

  // Finds the existing item that names (kind, index), depth first; when
  // found, sets the programmatic-selection flag and selects it. Children of
  // collapsed items do not exist, so an element under a collapsed branch is
  // not found and nothing happens.
  void select_element(int kind, int index);
  bool programmatic_selection() const { return programmatic_; }

  // Resets every existing item's caption from its element.
  void refresh_captions();

  // The editions offered by the right-click menu: command and caption, in
  // edition order (entries 45011, 45012, 45013 for the editions that have a
  // folder). Empty: no menu.
  void set_edition_entries(std::vector<std::pair<int, QString>> entries) { edition_entries_ = std::move(entries); }

  // Decoding of an item's element; the top item reads as (2, 0).
  static uint32_t item_data(const QModelIndex& index);
  bool is_placeholder(const QModelIndex& index) const;
  QModelIndex highlighted() const { return highlighted_; }
  // The index of the existing item naming (kind, index), or an invalid one.
  QModelIndex find_item(int kind, int index) const;
  // Every item loaded so far (placeholders left out), depth first in tree
  // order, until visit returns true; that item, or an invalid index.
  QModelIndex walk_loaded(const std::function<bool(const QModelIndex&)>& visit) const;

 signals:
  // Edition command 45011 + edition on the remembered right-clicked item.
  void edition_requested(int edition, int kind, int index);

 protected:
  // The element an item names, or null.
  virtual TElement* element_of(const QModelIndex& index) const = 0;
  // Inserts the item's children; called with the item's old children gone.
  virtual void fill_children(QStandardItem* item) = 0;
  virtual QString caption_of(const TElement& e) const = 0;
  // The selection moved to `current` (not called while filling).
  virtual void selection_changed(const QModelIndex& current) = 0;

  QStandardItem* new_item(const QString& caption, Image image, uint32_t data) const;
  static void add_placeholder(QStandardItem* item);
  // Rebuilds the children of an item that is not expanded and expands it.
  void expand_now(const QModelIndex& index);
  void collapse_now(const QModelIndex& index);
  void move_highlight(const QModelIndex& to);
  // Deletes the item's children and fills them again.
  void rebuild_children(const QModelIndex& index);
  static Image open_image(int kind);
  static Image closed_image(int kind);

  void mousePressEvent(QMouseEvent* event) override;
  // The arrow keys walk the tree as in any tree; the item they land on is
  // opened once they pause (SelectionFollower).
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A new palette shades the mark of the line on screen anew.
  void changeEvent(QEvent* event) override;

  QStandardItemModel* model_;
  bool filling_ = false;
  QPersistentModelIndex first_leaf_;
  QPersistentModelIndex highlighted_;
  QPersistentModelIndex right_clicked_;
  bool programmatic_ = false;

 private:
  void on_expanded(const QModelIndex& index);
  void on_collapsed(const QModelIndex& index);
  void on_current_changed(const QModelIndex& current);

  int expanding_ = 0;  // inside expand_now: the expanded signal is ours
  bool key_moving_ = false;  // inside keyPressEvent
  SelectionFollower* follower_ = nullptr;
  std::vector<std::pair<int, QString>> edition_entries_;
};

}  // namespace corvel
