// Readers started with posix_spawn in a session of their own, their error
// output into an unlinked temporary file, and watched with waitpid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <string>

#include "shell/scans/reader_launch.h"

extern char** environ;

namespace corvel {
namespace {

// Enough of a reader's complaint to say what went wrong.
constexpr size_t kKeptErrorBytes = 600;
constexpr int kPollMilliseconds = 100;

QString error_tail(int fd) {
  std::string text;
  char buffer[4096];
  // The reader's error stream was duplicated from this descriptor and shares its file offset,
  // which stands after the last write; without the rewind nothing would be read.
  if (::lseek(fd, 0, SEEK_SET) == 0) {
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(n));
      // Trimming waits until 2400 bytes have gathered, and the cut after the loop sets the final
      // size. For 5000 bytes, the first read of 4096 is cut to 600, the next 904 make 1504, and
      // the last 600 remain.
      if (text.size() > 4 * kKeptErrorBytes) text.erase(0, text.size() - kKeptErrorBytes);
    }
  }
  if (text.size() > kKeptErrorBytes) text.erase(0, text.size() - kKeptErrorBytes);
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

}  // namespace

ReaderLauncher::ReaderLauncher(QObject* parent) : QObject(parent) {
  timer_.setInterval(kPollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &ReaderLauncher::poll);
}

// Only descriptors are released; running readers are neither signalled nor waited for.
ReaderLauncher::~ReaderLauncher() {
  for (Watch& w : watches_)
    if (w.error_output >= 0) ::close(w.error_output);
}

QString ReaderLauncher::start(const QString& program, const QStringList& arguments,
                              std::function<void(const QString&)> failed) {
  const QByteArray path = QFile::encodeName(program);
  std::vector<QByteArray> owned{path};
  for (const QString& a : arguments) owned.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  // The pointers lead into the byte arrays in owned, so they are taken once it is complete, and it
  // must outlive the spawn call.
  for (QByteArray& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/corvel-reader-XXXXXX"));
  const int error_output = ::mkstemp(name.data());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (error_output >= 0) posix_spawn_file_actions_adddup2(&actions, error_output, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: a signal to the window's terminal does not end
  // the reader with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // A name with a slash is used as a path, a bare one is searched for in PATH. Both calls return
  // the error number itself rather than setting errno.
  const int status = path.contains('/') ? ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ)
                                        : ::posix_spawnp(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Removing the name leaves the file usable through the open descriptors; its space is freed when
  // the last one closes.
  if (error_output >= 0) ::unlink(name.constData());
  if (status != 0) {
    if (error_output >= 0) ::close(error_output);
    return QString::fromLocal8Bit(std::strerror(status));
  }
  watches_.push_back({pid, error_output, QDateTime::currentMSecsSinceEpoch(), std::move(failed)});
  if (!timer_.isActive()) timer_.start();
  return {};
}

void ReaderLauncher::poll() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  std::vector<std::pair<std::function<void(const QString&)>, QString>> reports;
  for (size_t i = 0; i < watches_.size();) {
    Watch& w = watches_[i];
    int status = 0;
    // Asks about this one process without blocking, so other children of the program are left
    // alone; 0 means it is still running.
    const pid_t ended = ::waitpid(static_cast<pid_t>(w.pid), &status, WNOHANG);
    const bool watching = w.error_output >= 0;
    // ECHILD means there is no such child left to wait for. The entry is dropped without a report,
    // since it would otherwise be polled forever.
    if (ended == static_cast<pid_t>(w.pid) || (ended < 0 && errno == ECHILD)) {
      const bool failed = ended > 0 && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
      if (watching && failed && w.failed) {
        QString said = error_tail(w.error_output);
        if (said.isEmpty()) {
          said = WIFSIGNALED(status) ? QStringLiteral("signal %1").arg(WTERMSIG(status))
                                     : QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
        }
        // The callback is copied because its entry is erased just below.
        reports.emplace_back(w.failed, said);
      }
      if (watching) ::close(w.error_output);
      // The next entry moves into slot i, so the index stays put, and w must not be used after
      // this.
      watches_.erase(watches_.begin() + static_cast<long>(i));
      continue;
    }
    // Past the watch the reader is taken to have opened the file; it is
    // still reaped once it ends.
    if (watching && now - w.started > kWatchMilliseconds) {
      ::close(w.error_output);
      // Marks the watch as over: later polls only reap the process, a late failure goes
      // unreported, and the destructor does not close the descriptor again.
      w.error_output = -1;
      w.failed = nullptr;
    }
    ++i;
  }
  // Stopped before the reports run, so a callback that starts another reader finds the timer idle
  // and sets it going again.
  if (watches_.empty()) timer_.stop();
  // Reported after the list is settled: a report may open a dialog.
  for (auto& [report, said] : reports) report(said);
}

}  // namespace corvel
