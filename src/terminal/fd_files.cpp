/*
 * Moves bytes between the process's standard descriptors and its callers, repeating calls that a
 * signal interrupted.
 */
#include "terminal/fd_files.h"

#include <unistd.h>

#include <cerrno>

namespace zuvuza {

std::optional<std::uint8_t> FdStandardFiles::readInput() {
  for (;;) {
    std::uint8_t byte = 0;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

void WriteAll(int fd, const void* bytes, std::size_t length) {
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // If 4 of 10 bytes were taken, the next write starts at offset 4 with 6 left.
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void FdStandardFiles::write(int handle, std::span<const std::uint8_t> bytes) {
  // Every handle other than 2 goes to standard output.
  WriteAll(handle == 2 ? STDERR_FILENO : STDOUT_FILENO, bytes.data(), bytes.size());
}

}  // namespace zuvuza
