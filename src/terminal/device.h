// The terminal's descriptor as the session opened it: what the full screen
// and the key input write, read and ask of it.
#pragma once

#include <string_view>

#include "terminal/screen/size.h"

namespace zuvuza {

class TerminalDevice {
 public:
  explicit TerminalDevice(int fd = -1) : fd_(fd) {}

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Writes all of `bytes`; false at an error.
  bool write(std::string_view bytes) const;
  // The size the terminal reports now; 0 x 0 where it reports none.
  TerminalSize size() const;

 private:
  int fd_;
};

}  // namespace zuvuza
