/*
 * Reads standard input one byte at a time and writes runs of bytes to standard output or standard
 * error through the POSIX calls.
 */
#include "console/platform/fd_files.h"

#include <unistd.h>

#include <cerrno>

namespace zuvuza {

std::optional<std::uint8_t> FdStandardFiles::readInput() {
  if (sync_) sync_();
  for (;;) {
    std::uint8_t byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

void FdStandardFiles::write(int handle, std::span<const std::uint8_t> bytes) {
  int fd = handle == 2 ? STDERR_FILENO : STDOUT_FILENO;
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A write may take only part of the bytes, so the loop goes on from the first one left.
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace zuvuza
