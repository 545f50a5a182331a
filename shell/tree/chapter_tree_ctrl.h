#pragma once
// The tree of one catalogue directory (TSingleTreeCtrl) and the way its
// children are shown and selections handled (TChapterTreeCtrl). See
// sdd_tree_ctrl.h for the lazy items.
#include "shell/tree/sdd_tree_ctrl.h"

namespace corvel {

class DirBase;

class TSingleTreeCtrl : public CSddTreeCtrl {
  Q_OBJECT

 public:
  explicit TSingleTreeCtrl(QWidget* parent = nullptr) : CSddTreeCtrl(parent) {}

  // Stores the directory; nothing is redrawn until fill().
  void set_directory(DirBase* directory) { directory_ = directory; }
  DirBase* directory() const { return directory_; }
  // Catalogues read from their file are not built from a folder listing; a
  // directory that is says so here before fill().
  void set_source_flags(bool from_folder_listing) { from_folder_listing_ = from_folder_listing; }

  // Rebuilds the whole tree. Unless the directory came from a folder
  // listing, the remembered first-leaf item is then selected as a click
  // would select it, so the text under it is displayed at start-up.
  void fill();

  // Expanding sets the element's mark and rebuilds its item's children;
  // collapsing clears the marks of the element and its descendants. Only
  // existing items can be found.
  void expand_element(const TElement& e);
  void collapse_element(const TElement& e);

 protected:
  TElement* element_of(const QModelIndex& index) const override;
  QString caption_of(const TElement& e) const override;

  DirBase* directory_ = nullptr;
  bool from_folder_listing_ = false;
};

class TChapterTreeCtrl : public TSingleTreeCtrl {
  Q_OBJECT

 public:
  explicit TChapterTreeCtrl(QWidget* parent = nullptr) : TSingleTreeCtrl(parent) {}

 signals:
  // A line was selected by the user (or by the first-leaf selection after a
  // fill): the main frame clears the hits-active flag, marks the display as
  // requested by the tree and opens the catalogue line.
  void line_requested(int line);

 protected:
  void fill_children(QStandardItem* item) override;
  void selection_changed(const QModelIndex& current) override;
};

}  // namespace corvel
