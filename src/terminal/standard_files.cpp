#include "terminal/standard_files.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/signals.h"

namespace zuvuza {

bool FdStandardFiles::waitForInput() {
  if (hungUp_) return true;
  // A terminal is watched for its hang-up alone (no events asked for).
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_, 0, 0}};
  int ready = ppoll(p, terminal_ >= 0 ? 2 : 1, nullptr, &TerminalSignals::WaitMask());
  if (ready < 0) return errno != EINTR;
  if (terminal_ >= 0 && (p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
  return true;
}

std::optional<std::uint8_t> FdStandardFiles::readInput() {
  for (;;) {
    if (hungUp_) return std::nullopt;
    std::uint8_t byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A non-blocking standard input: wait for it, as a blocking one would.
      waitForInput();
      continue;
    }
    return std::nullopt;
  }
}

void OpenStandardFiles() {
  // open() takes the lowest free descriptor: each closed one in turn.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
}

void FdStandardFiles::write(int handle, std::span<const std::uint8_t> bytes) {
  bool standardOutput = handle != 2;
  if (!WriteAll(standardOutput ? STDOUT_FILENO : STDERR_FILENO, bytes.data(), bytes.size()) &&
      standardOutput && !outputError_) {
    outputError_ = errno;
  }
}

}  // namespace zuvuza
