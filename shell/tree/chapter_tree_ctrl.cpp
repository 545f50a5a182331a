/*
 * Fills the lazy tree with one directory's elements and turns a selection into a request to open a
 * line. fill() resets the model and makes the top item; expanding an item leads to
 * fill_children(), which makes one level and expands again the children whose marks are set, so
 * the marks decide how deep a rebuild goes. first_leaf_ is cleared first and may be set on the way
 * down; fill() makes it current only after filling_ is false, so that selection_changed() runs for
 * it.
 */
#include "shell/tree/chapter_tree_ctrl.h"

#include <QStandardItemModel>

#include "corpus/catalogue/dir_base.h"
#include "shell/script_choice.h"
#include "shell/tree/tree_caption.h"
#include "shell/tree/tree_item_data.h"

namespace corvel {
namespace {

QString qt(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// A placeholder has no item data and would read as kind 0, index 0, so it is turned away before
// decoding.
TElement* TSingleTreeCtrl::element_of(const QModelIndex& index) const {
  if (!directory_ || !index.isValid() || is_placeholder(index)) return nullptr;
  const uint32_t data = item_data(index);
  return directory_->element(tree_item_kind(data), tree_item_index(data));
}

// The tree shows its captions in the display script, as the pane and the
// grids show theirs: stored as stored.
QString TSingleTreeCtrl::caption_of(const TElement& e) const { return qt(in_display_script(element_caption(e))); }

void TSingleTreeCtrl::fill() {
  filling_ = true;
  model_->clear();
  first_leaf_ = QPersistentModelIndex();
  highlighted_ = QPersistentModelIndex();
  right_clicked_ = QPersistentModelIndex();
  programmatic_ = false;
  TPart* top = directory_ ? directory_->top() : nullptr;
  if (!top) {
    filling_ = false;
    return;
  }
  QStandardItem* top_item = new_item(caption_of(*top), kClosedPart, encode_tree_item(kPartKind, 0));
  top_item->setData(true, kTopItemRole);
  model_->appendRow(top_item);
  add_placeholder(top_item);
  const QModelIndex top_index = top_item->index();
  const bool dictionary = directory_->part_mode() == kDictionary;
  if (dictionary) {
    top->set_expanded(true);
    expand_now(top_index);
  } else {
    // With first_leaf_ already valid, fill_children() chooses none of its own.
    first_leaf_ = top_index;
  }
  // Still inside filling_, so the top item becomes current without selection_changed() being
  // called.
  if (from_folder_listing_) setCurrentIndex(top_index);
  filling_ = false;
  if (!dictionary) expand_now(top_index);
  if (!from_folder_listing_ && first_leaf_.isValid()) {
    // A click would do the same: the text under the first leaf opens.
    setCurrentIndex(first_leaf_);
  }
}

void TSingleTreeCtrl::expand_element(const TElement& e) {
  QModelIndex at = find_item(e.kind(), e.index());
  if (!at.isValid()) return;
  const_cast<TElement&>(e).set_mark(true);
  // expand_now() returns at once for an expanded item, so that case has to rebuild directly.
  if (isExpanded(at))
    rebuild_children(at);
  else
    expand_now(at);
}

void TSingleTreeCtrl::collapse_element(const TElement& e) {
  QModelIndex at = find_item(e.kind(), e.index());
  if (at.isValid()) collapse_now(at);
}

void TChapterTreeCtrl::fill_children(QStandardItem* item) {
  TElement* parent = element_of(item->index());
  if (!parent) return;
  parent->set_mark(true);
  const bool parent_marked = parent->IsMarked();
  const bool single_book = directory_->book_count() == 1;
  const int n = parent->child_count();
  for (int i = 0; i < n; ++i) {
    TElement* child = parent->child(i);
    if (!child) continue;  // a stored reference that named no element
    bool expandable = true;
    if (child->kind() == kBookKind && single_book) child->set_mark(true);
    // A line without children gets no placeholder, hence no expand button.
    if (child->kind() == kLineKind) expandable = child->child_count() > 0;
    QStandardItem* child_item =
        new_item(caption_of(*child), closed_image(child->kind()), encode_tree_item(child->kind(), child->index()));
    item->appendRow(child_item);
    // Persistent because expand_now() removes and inserts rows before the index is used again.
    QPersistentModelIndex child_index(child_item->index());
    if (expandable) {
      add_placeholder(child_item);
      if (child->mark() || child->IsMarked()) expand_now(child_index);
    }
    // Checked after the child's own expansion, so a leaf found deeper down stands.
    if (i == 0 && !first_leaf_.isValid() && parent_marked && !child->IsMarked()) first_leaf_ = child_index;
  }
}

void TChapterTreeCtrl::selection_changed(const QModelIndex& current_index) {
  // Collapsing siblings deletes their rows; the persistent copy survives that.
  QPersistentModelIndex current(current_index);
  move_highlight(current);
  // One branch open per level: the siblings close, the selected item opens.
  const QModelIndex parent = current.parent();
  for (int r = 0; r < model_->rowCount(parent); ++r) {
    QModelIndex sibling = model_->index(r, 0, parent);
    if (sibling != QModelIndex(current) && isExpanded(sibling)) collapse_now(sibling);
  }
  // A collapsed item that can open counts one row, its placeholder.
  if (model_->rowCount(current) > 0) expand_now(current);
  TElement* e = element_of(current);
  if (!e) return;
  // A book stands for its first child, which is opened if it is a line.
  if (e->kind() == kBookKind && e->child_count() > 0) e = e->child(0);
  if (!e || e->kind() != kLineKind || programmatic_) return;
  emit line_requested(e->index());
}

}  // namespace corvel
