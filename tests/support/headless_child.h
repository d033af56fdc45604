// A child process without a terminal, for the tests of what a process does
// with its signals and its terminal.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace zuvuza {

// Runs `body` in a child in a new session (so without a controlling
// terminal), its standard input and output /dev/null: whatever terminal the
// caller has, the child cannot reach it. Gives its wait status. A body that
// returns exits with 0.
inline int RunHeadless(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(120);
    if (null > STDERR_FILENO) close(null);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace zuvuza
