#pragma once
// Per-stage progress on stderr: a counter redrawn in place on a terminal, one
// line per stage otherwise (logs stay readable).
#include <chrono>
#include <cstdio>
#include <string>

namespace corvel::mkdata {

class Progress {
 public:
  explicit Progress(bool quiet = false);
  void stage(const std::string& name, size_t total);
  void tick(size_t done);
  void finish(const std::string& summary = {});

 private:
  bool tty_, quiet_;
  std::string name_;
  size_t total_ = 0, last_shown_ = size_t(-1);
  std::chrono::steady_clock::time_point start_, last_draw_;
};

}  // namespace corvel::mkdata
