#pragma once
// Runs corvel-cli as the program it is and collects its standard output.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace corvel {

struct CliRun {
  int exit_code;
  std::string out;
};

// With errors_too, standard error is collected with standard output. With
// a time limit, a run that blocks is stopped after that many seconds (exit
// code 124) instead of hanging the test.
inline CliRun run_cli(const std::string& args, bool errors_too = false, int time_limit_seconds = 0) {
  std::string command = (time_limit_seconds > 0 ? "timeout " + std::to_string(time_limit_seconds) + " " : "") +
                        std::string(CORVEL_CLI) + " " + args + (errors_too ? " 2>&1" : " 2>/dev/null");
  CliRun r{-1, {}};
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = ::pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace corvel
