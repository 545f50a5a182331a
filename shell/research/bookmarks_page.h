#pragma once
// The bookmarks page of the catalogue bar ("書籤"): one row per bookmark
// with its title, line, note and date. A click or Enter opens a bookmark,
// Delete removes it, F2 edits its note.
#include <QWidget>
#include <vector>

#include "shell/research/reading_places.h"

class QTreeWidget;

namespace corvel {

class BookmarksPage : public QWidget {
  Q_OBJECT

 public:
  explicit BookmarksPage(QWidget* parent = nullptr);
  void set_bookmarks(const std::vector<Bookmark>& bookmarks);
  QTreeWidget* list() const { return list_; }

 signals:
  void open_requested(int index);
  void remove_requested(int index);
  void edit_note_requested(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int current_index() const;
  QTreeWidget* list_;
};

}  // namespace corvel
