/*
 * Repeats write() from wherever the last call stopped until nothing is left, so a length of zero
 * succeeds without a call.
 */
#include "terminal/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zuvuza {

bool WriteAll(int fd, const void* bytes, std::size_t length) {
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zuvuza
