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

// With errors_too, standard error is collected with standard output.
inline CliRun run_cli(const std::string& args, bool errors_too = false) {
  std::string command = std::string(CORVEL_CLI) + " " + args + (errors_too ? " 2>&1" : " 2>/dev/null");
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
