// A child process without a controlling terminal, for the tests of what a
// process does with its signals and its terminal.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace zuvuza {

// Runs `body` in a child in a new session (so without a controlling
// terminal); gives its wait status. A body that returns exits with 0.
inline int RunHeadless(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace zuvuza
