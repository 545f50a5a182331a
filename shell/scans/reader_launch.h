#pragma once
// Starts outside readers and watches each one for a few seconds, so that a
// reader that cannot start, or that ends at once with an error (it refuses
// the file, cannot read it, does not know the page option), is reported in
// the window instead of on a terminal nobody reads.
//
// A reader runs on its own: it is not ended when the window closes, and one
// still running after the watch is only reaped once it ends.
//
// Ownership: a child of the object it reports to; a report never comes
// after this object is gone.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

namespace corvel {

class ReaderLauncher : public QObject {
 public:
  // How long a reader that ends with an error counts as failing to open.
  static constexpr int kWatchMilliseconds = 4000;

  explicit ReaderLauncher(QObject* parent = nullptr);
  ~ReaderLauncher() override;

  // Starts program with arguments (no shell), its input empty and its error
  // output kept. Returns "" when it started, otherwise why it could not
  // ("No such file or directory"). A reader that ends within the watch with
  // a failure status calls failed with what it wrote to its error output
  // (its last lines) or its exit status.
  QString start(const QString& program, const QStringList& arguments, std::function<void(const QString&)> failed);

 private:
  struct Watch {
    long long pid = 0;
    int error_output = -1;  // the unlinked file holding its error output; -1 once read
    qint64 started = 0;
    std::function<void(const QString&)> failed;
  };
  void poll();

  std::vector<Watch> watches_;
  QTimer timer_;
};

}  // namespace corvel
