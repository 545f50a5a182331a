#include "shell/frame/data_change_watch.h"

#include <QFileInfo>

#include "corpus/catalogue/dir_base.h"

namespace corvel {

DataChangeWatch::DataChangeWatch(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { check(); });
}

void DataChangeWatch::watch(const std::vector<const DirBase*>& catalogues) {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  catalogues_.clear();
  told_ = false;
  for (const DirBase* catalogue : catalogues) {
    if (!catalogue || catalogue->path().empty()) continue;
    catalogues_.push_back(catalogue);
    // A link is followed: what changes is the file it leads to.
    watcher_.addPath(QString::fromStdString(catalogue->path()));
  }
}

void DataChangeWatch::check() {
  if (told_) return;
  for (const DirBase* catalogue : catalogues_) {
    if (!catalogue->file_changed()) continue;
    told_ = true;
    emit changed(QFileInfo(QString::fromStdString(catalogue->path())).fileName());
    return;
  }
  // A file replaced by a rename leaves the watch: the new one is watched.
  for (const DirBase* catalogue : catalogues_) {
    const QString path = QString::fromStdString(catalogue->path());
    if (!watcher_.files().contains(path)) watcher_.addPath(path);
  }
}

}  // namespace corvel
