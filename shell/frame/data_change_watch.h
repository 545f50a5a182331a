#pragma once
// Watches the catalogue files the window holds open and says, once, when
// one of them changed on disk while the window runs: replaced, rewritten,
// or cut short in place. The window keeps showing what it read (a catalogue
// cut short reads as empty past the cut, mapped_file.h), which may no
// longer be what the files hold, so it offers to read them again.
//
// Ownership: points at catalogues it does not own; watch() or clear()
// before they go.
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <vector>

namespace corvel {

class DirBase;

class DataChangeWatch : public QObject {
  Q_OBJECT

 public:
  explicit DataChangeWatch(QObject* parent = nullptr);

  // Watches these catalogues' files from now on (null entries are
  // skipped), forgetting the earlier ones; changed() may come once again.
  void watch(const std::vector<const DirBase*>& catalogues);
  void clear() { watch({}); }
  // Looks now; the system's notices of a change to a watched file call it
  // too. Emits changed() for the first catalogue found changed.
  void check();

 signals:
  // A watched catalogue's file (its name, as "Veltar.sdc") changed since
  // it was read; said once per watch().
  void changed(const QString& file_name);

 private:
  QFileSystemWatcher watcher_;
  std::vector<const DirBase*> catalogues_;
  bool told_ = false;
};

}  // namespace corvel
