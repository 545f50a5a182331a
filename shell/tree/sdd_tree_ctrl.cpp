/*
 * Keeps a tree whose items exist only below expanded ones, and passes selections on to the derived
 * class. Expansion by the user arrives through on_expanded(), expansion by the program through
 * expand_now(); both end in rebuild_children(), which has fill_children() make the rows.
 * Collapsing runs on_collapsed(), which clears the element marks and puts the placeholder back. A
 * change of the current item goes to selection_changed() directly, or through the follower while a
 * key is being handled. Rows come and go during these calls, so indexes that are kept are
 * persistent ones.
 */
#include "shell/tree/sdd_tree_ctrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

#include <array>

#include "shell/tree/tree_item_data.h"
#include "text/element.h"

namespace corvel {
namespace {

// The four 16-pixel item images: closed part, open part, book, line.
QIcon item_icon(CSddTreeCtrl::Image image) {
  static std::array<QIcon, 4> made;
  // Drawn at the first call, not at static initialisation, because a QPixmap needs the application
  // object to exist.
  static bool ready = false;
  if (!ready) {
    ready = true;
    for (int i = 0; i < 4; ++i) {
      QPixmap pm(16, 16);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      // The case numbers are the values of Image, which also index the array on return.
      switch (i) {
        case 0:
          p.setPen(QColor(128, 96, 0));
          p.setBrush(QColor(240, 200, 80));
          p.drawRect(1, 4, 13, 10);
          p.drawRect(1, 2, 5, 2);
          break;
        case 1:
          p.setPen(QColor(128, 96, 0));
          p.setBrush(QColor(250, 225, 130));
          p.drawRect(1, 3, 12, 10);
          p.setBrush(QColor(240, 200, 80));
          p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
          break;
        case 2:
          p.setPen(QColor(0, 0, 128));
          p.setBrush(QColor(70, 110, 200));
          p.drawRect(3, 1, 10, 14);
          p.setPen(Qt::white);
          p.drawLine(5, 4, 11, 4);
          break;
        default:
          p.setPen(QColor(96, 96, 96));
          p.setBrush(Qt::white);
          p.drawRect(3, 1, 10, 14);
          p.drawLine(5, 5, 11, 5);
          p.drawLine(5, 8, 11, 8);
          p.drawLine(5, 11, 9, 11);
          break;
      }
      p.end();
      made[static_cast<size_t>(i)] = QIcon(pm);
    }
  }
  return made[static_cast<size_t>(image)];
}

}  // namespace

CSddTreeCtrl::CSddTreeCtrl(QWidget* parent) : QTreeView(parent), model_(new QStandardItemModel(this)) {
  // Has to come before the connection to selectionModel() below, since setting a model gives the
  // view a new selection model.
  setModel(model_);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  connect(this, &QTreeView::expanded, this, &CSddTreeCtrl::on_expanded);
  connect(this, &QTreeView::collapsed, this, &CSddTreeCtrl::on_collapsed);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { on_current_changed(current); });
  // Reads the current item when it runs, not when the key was pressed, and tests it again because
  // the tree may have been refilled in between.
  follower_ = new SelectionFollower(this, [this] {
    const QModelIndex current = currentIndex();
    if (!filling_ && current.isValid() && !is_placeholder(current)) selection_changed(current);
  });
}

uint32_t CSddTreeCtrl::item_data(const QModelIndex& index) {
  return index.data(kItemDataRole).toUInt();
}

bool CSddTreeCtrl::is_placeholder(const QModelIndex& index) const {
  return index.data(kPlaceholderRole).toBool();
}

QStandardItem* CSddTreeCtrl::new_item(const QString& caption, Image image, uint32_t data) const {
  auto* item = new QStandardItem(item_icon(image), caption);
  // An elided caption reads whole in the tool tip.
  item->setToolTip(caption);
  item->setData(data, kItemDataRole);
  item->setEditable(false);
  return item;
}

void CSddTreeCtrl::add_placeholder(QStandardItem* item) {
  auto* placeholder = new QStandardItem();
  placeholder->setData(true, kPlaceholderRole);
  placeholder->setEditable(false);
  placeholder->setSelectable(false);
  item->appendRow(placeholder);
}

CSddTreeCtrl::Image CSddTreeCtrl::open_image(int kind) {
  return kind == kPartKind ? kOpenPart : kind == kBookKind ? kBookImage : kLineImage;
}

CSddTreeCtrl::Image CSddTreeCtrl::closed_image(int kind) {
  return kind == kPartKind ? kClosedPart : kind == kBookKind ? kBookImage : kLineImage;
}

void CSddTreeCtrl::rebuild_children(const QModelIndex& index) {
  QStandardItem* item = model_->itemFromIndex(index);
  if (!item) return;
  // Also called for items that are open, so old rows, or the placeholder, go first to avoid
  // duplicates.
  item->removeRows(0, item->rowCount());
  item->setIcon(item_icon(open_image(tree_item_kind(item_data(index)))));
  fill_children(item);
}

void CSddTreeCtrl::expand_now(const QModelIndex& index) {
  if (!index.isValid() || isExpanded(index)) return;
  // The children are made before the item opens. setExpanded() then emits expanded while
  // expanding_ is above zero, and on_expanded() leaves the new rows alone instead of building them
  // twice.
  QPersistentModelIndex keep(index);
  rebuild_children(keep);
  ++expanding_;
  setExpanded(keep, true);
  --expanding_;
}

void CSddTreeCtrl::collapse_now(const QModelIndex& index) {
  // The collapsed signal does the rest: on_collapsed() clears marks and deletes rows.
  if (index.isValid() && isExpanded(index)) setExpanded(index, false);
}

void CSddTreeCtrl::on_expanded(const QModelIndex& index) {
  if (expanding_ > 0) return;  // expand_now filled it already
  rebuild_children(index);
}

void CSddTreeCtrl::on_collapsed(const QModelIndex& index) {
  QStandardItem* item = model_->itemFromIndex(index);
  if (!item) return;
  const uint32_t data = item_data(index);
  item->setIcon(item_icon(closed_image(tree_item_kind(data))));
  if (TElement* e = element_of(index)) {
    // The marks of the whole subtree go, so that nothing under it reopens by
    // itself the next time it is expanded. Catalogue trees are acyclic once
    // linked; the bound only keeps a broken one from running forever.
    std::vector<TElement*> stack{e};
    size_t visited = 0;
    while (!stack.empty() && visited++ < (1u << 26)) {
      TElement* x = stack.back();
      stack.pop_back();
      x->set_mark(false);
      for (const ChildRef& c : x->children())
        if (c.element) stack.push_back(c.element);
    }
  }
  item->removeRows(0, item->rowCount());
  // Leaves exactly one child, so the closed item keeps its expand button.
  add_placeholder(item);
}

void CSddTreeCtrl::on_current_changed(const QModelIndex& current) {
  if (filling_ || !current.isValid() || is_placeholder(current)) return;
  if (key_moving_) {
    follower_->moved();
    return;
  }
  // A selection that is handled now replaces one still waiting from the arrow keys.
  follower_->cancel();
  selection_changed(current);
}

void CSddTreeCtrl::changeEvent(QEvent* event) {
  QTreeView::changeEvent(event);
  // Moving the mark to the item it is on clears the old shade and computes a new one from the
  // changed palette.
  if (event->type() == QEvent::PaletteChange && highlighted_.isValid()) move_highlight(QModelIndex(highlighted_));
}

void CSddTreeCtrl::keyPressEvent(QKeyEvent* event) {
  // The base class changes the current item inside this call, so on_current_changed() sees the
  // flag and defers the selection.
  key_moving_ = true;
  QTreeView::keyPressEvent(event);
  key_moving_ = false;
}

void CSddTreeCtrl::move_highlight(const QModelIndex& to) {
  // A null value takes the background off, and the item is drawn in the view's own colours again.
  if (highlighted_.isValid()) model_->setData(highlighted_, QVariant(), Qt::BackgroundRole);
  highlighted_ = to;
  if (!highlighted_.isValid()) return;
  // A third of the way from the list's ground to its highlight: a mark that
  // reads under the list's own text colour on a light palette and a dark one.
  const QColor base = palette().color(QPalette::Base), mark = palette().color(QPalette::Inactive, QPalette::Highlight);
  // Two parts base to one part highlight in each channel: 255 and 0 give (510 + 0) / 3 = 170.
  const QColor shade((base.red() * 2 + mark.red()) / 3, (base.green() * 2 + mark.green()) / 3,
                     (base.blue() * 2 + mark.blue()) / 3);
  model_->setData(highlighted_, shade, Qt::BackgroundRole);
}

QModelIndex CSddTreeCtrl::walk_loaded(const std::function<bool(const QModelIndex&)>& visit) const {
  std::vector<QModelIndex> stack;
  // Pushed last row first, so that row 0 is popped first and the walk follows tree order. The
  // stack holds plain indexes, so visit must not add or remove rows.
  for (int r = model_->rowCount() - 1; r >= 0; --r) stack.push_back(model_->index(r, 0));
  while (!stack.empty()) {
    QModelIndex at = stack.back();
    stack.pop_back();
    if (is_placeholder(at)) continue;
    if (visit(at)) return at;
    for (int r = model_->rowCount(at) - 1; r >= 0; --r) stack.push_back(model_->index(r, 0, at));
  }
  return {};
}

QModelIndex CSddTreeCtrl::find_item(int kind, int index) const {
  // Compares the packed value whole: kind 2 with index 5 is 0x02000005.
  const uint32_t wanted = encode_tree_item(kind, index);
  return walk_loaded([&](const QModelIndex& at) { return item_data(at) == wanted; });
}

void CSddTreeCtrl::select_element(int kind, int index) {
  QModelIndex at = find_item(kind, index);
  if (!at.isValid()) return;
  // Set before the current item changes, so that selection_changed() can tell this from a user's
  // choice. It stays set until a left press or the next fill.
  programmatic_ = true;
  setCurrentIndex(at);
  // Asks for the current index again because the selection may have removed and inserted rows.
  scrollTo(currentIndex());
}

void CSddTreeCtrl::refresh_captions() {
  walk_loaded([&](const QModelIndex& at) {
    if (TElement* e = element_of(at)) {
      const QString caption = caption_of(*e);
      model_->setData(at, caption, Qt::DisplayRole);
      model_->setData(at, caption, Qt::ToolTipRole);
    }
    // Never stops the walk, so each loaded item gets its caption.
    return false;
  });
}

void CSddTreeCtrl::mousePressEvent(QMouseEvent* event) {
  // Cleared before the base class handles the press, which is what changes the current item.
  if (event->button() == Qt::LeftButton) programmatic_ = false;
  if (event->button() == Qt::RightButton) right_clicked_ = indexAt(event->position().toPoint());
  QTreeView::mousePressEvent(event);
}

void CSddTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->globalPos();
  if (event->reason() != QContextMenuEvent::Mouse) {
    // The Menu key: the current item, with the menu over it rather than
    // wherever the mouse pointer is.
    right_clicked_ = currentIndex();
    if (right_clicked_.isValid()) at = viewport()->mapToGlobal(visualRect(right_clicked_).center());
  }
  if (edition_entries_.empty()) return;
  QMenu menu(this);
  for (const auto& [command, caption] : edition_entries_) {
    QAction* a = menu.addAction(caption);
    a->setData(command);
  }
  QAction* chosen = menu.exec(at);
  // The menu runs its own event loop, in which the item can disappear; the persistent index is
  // then invalid and nothing is emitted.
  if (!chosen || !right_clicked_.isValid() || is_placeholder(right_clicked_)) return;
  const uint32_t data = item_data(right_clicked_);
  // Turns the command into an edition number counted from 0: 45012 gives 1.
  emit edition_requested(chosen->data().toInt() - 45011, tree_item_kind(data), tree_item_index(data));
}

}  // namespace corvel
