/*
 * Runs a program as a child process and returns its standard output, exit code and wall time. The
 * environment is merged first, then the child is spawned with its output on a pipe, which is read
 * to its end before the child is waited for. That order matters: a child that fills the pipe while
 * nobody reads would block and never exit.
 */
#include "peers/process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace corvel::bench {

ProcessRun run_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  ProcessRun run;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An entry without "=" is compared whole, so a bare "NAME" also drops the inherited variable,
    // and the loop below does not add it back.
    for (const std::string& change : environment) replaced = replaced || change.substr(0, change.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& change : environment)
    if (change.find('=') != std::string::npos) env.push_back(change);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // These pointers lead into the strings of env, so env must not change from here until the spawn.
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int fds[2];
  // Close-on-exec shuts both pipe ends in the child; the copy that dup2 puts on standard output
  // stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end open, read would never report the end of the output.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return run;
  }
  run.started = true;
  char buf[1 << 14];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) run.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.wall_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace corvel::bench
