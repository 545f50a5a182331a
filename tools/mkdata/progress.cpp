/*
 * Draws a stage's counter over itself on a terminal and ends the stage with one timed line;
 * stage() must come first, since it sets the name, total and clock that tick() and finish() use.
 */
#include "tools/mkdata/progress.h"

#include <unistd.h>

namespace corvel::mkdata {

Progress::Progress(bool quiet) : tty_(isatty(STDERR_FILENO) != 0), quiet_(quiet) {}

void Progress::stage(const std::string& name, size_t total) {
  name_ = name;
  total_ = total;
  // No real count equals this value, so the tick(0) below is not dropped as a repeat.
  last_shown_ = size_t(-1);
  start_ = last_draw_ = std::chrono::steady_clock::now();
  if (!quiet_ && tty_) tick(0);
}

void Progress::tick(size_t done) {
  if (quiet_ || !tty_) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most every 100 ms, but 0 and the total are let through at once, so a stage's last
  // count shows.
  if (done == last_shown_ || (done != total_ && now - last_draw_ < std::chrono::milliseconds(100) && done != 0)) return;
  last_shown_ = done;
  last_draw_ = now;
  if (total_) {
    std::fprintf(stderr, "\r%-10s %zu/%zu (%zu%%)\x1b[K", name_.c_str(), done, total_, done * 100 / total_);
  } else {
    std::fprintf(stderr, "\r%-10s %zu\x1b[K", name_.c_str(), done);
  }
  std::fflush(stderr);
}

void Progress::finish(const std::string& summary) {
  if (quiet_) return;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::fprintf(stderr, "%s%-10s done in %.1fs%s%s\n", tty_ ? "\r\x1b[K" : "", name_.c_str(), secs,
               summary.empty() ? "" : ": ", summary.c_str());
}

}  // namespace corvel::mkdata
