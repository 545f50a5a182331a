#pragma once
// A program run as a whole process, its standard output kept, for the
// benchmark's process-boundary comparison and its Corvel runs.
#include <string>
#include <vector>

namespace corvel::bench {

struct ProcessRun {
  bool started = false;
  int exit_code = -1;  // -1: did not exit normally
  double wall_us = 0;  // from the spawn to its end
  std::string out;     // standard output (standard error is dropped)
};

// argv[0] is looked up on PATH when it holds no "/". `environment` entries
// "NAME=VALUE" replace or add to this process's; "NAME" alone removes one.
ProcessRun run_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

}  // namespace corvel::bench
