// The process's own standard handles as the emulated PC's redirected
// standard files: file descriptor 0 read a byte at a time, 1 and 2 written.
#pragma once

#include <cstddef>

#include "platform/devices.h"

namespace zuvuza {

// Writes all of the bytes to fd, again after an interruption or a partial
// write; stops at an error. Uses write() alone, so signal handlers may call it.
void WriteAll(int fd, const void* bytes, std::size_t length);

class FdStandardFiles : public StandardFiles {
 public:
  // One byte of fd 0; nothing at its end or on a read error.
  std::optional<std::uint8_t> readInput() override;
  // All of `bytes` to fd 1 (handle 1) or fd 2 (handle 2); errors are not
  // looked at, as DOS callers of the program do not look at them either.
  void write(int handle, std::span<const std::uint8_t> bytes) override;
};

}  // namespace zuvuza
