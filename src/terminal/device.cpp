/*
 * Passes writes and size queries on to the descriptor while it is open.
 */
#include "terminal/device.h"

#include "terminal/size_request.h"
#include "terminal/write_all.h"

namespace zuvuza {

bool TerminalDevice::write(std::string_view bytes) const {
  // Without a descriptor the bytes are dropped, yet the caller sees success.
  if (fd_ < 0 || bytes.empty()) return true;
  return WriteAll(fd_, bytes.data(), bytes.size());
}

TerminalSize TerminalDevice::size() const {
  return fd_ >= 0 ? SizeOf(fd_) : TerminalSize{};
}

}  // namespace zuvuza
