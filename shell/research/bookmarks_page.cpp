/*
 * Shows the bookmarks it is given and turns clicks and keys into requests, without changing a
 * bookmark itself. A row's number is its index in the vector last passed to set_bookmarks, and the
 * signals carry that number, so the list has to be set again whenever the bookmarks change.
 */
#include "shell/research/bookmarks_page.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvel {

BookmarksPage::BookmarksPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bookmarksPage"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("bookmarkList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({QStringLiteral("標題"), QStringLiteral("行號"), QStringLiteral("附註"), QStringLiteral("日期")});
  list_->setAccessibleName(QStringLiteral("書籤"));
  list_->header()->setStretchLastSection(true);
  list_->installEventFilter(this);
  auto* hint = new QLabel(QStringLiteral("Ctrl+D 加書籤；Enter 打開，F2 改附註，Delete 刪除"), this);
  hint->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  layout->addWidget(hint);
  connect(list_, &QTreeWidget::itemClicked, this, [this] { emit open_requested(current_index()); });
  connect(list_, &QTreeWidget::itemActivated, this, [this] { emit open_requested(current_index()); });
}

void BookmarksPage::set_bookmarks(const std::vector<Bookmark>& bookmarks) {
  list_->clear();
  for (const Bookmark& b : bookmarks) {
    // Starting at 0, substr accepts a created shorter than ten characters, or empty, without
    // throwing.
    auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(b.title), QString::fromStdString(b.label),
                                             QString::fromStdString(b.note), QString::fromStdString(b.created.substr(0, 10))});
    item->setToolTip(2, QString::fromStdString(b.note));
  }
  // The fourth column is left out because the header stretches the last section.
  for (int c = 0; c < 3; ++c) list_->resizeColumnToContents(c);
}

int BookmarksPage::current_index() const {
  QTreeWidgetItem* item = list_->currentItem();
  // With no current row, as in an empty list, the result is -1, which eventFilter checks before it
  // asks for anything.
  return item ? list_->indexOfTopLevelItem(item) : -1;
}

bool BookmarksPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Delete || key == Qt::Key_F2) && current_index() >= 0) {
      if (key == Qt::Key_Delete) {
        emit remove_requested(current_index());
      } else {
        emit edit_note_requested(current_index());
      }
      // Handled here, so the list does not see the key as well; item views use F2 for editing in
      // place.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvel
