// The process's own standard handles as the emulated PC's redirected
// standard files: file descriptor 0 read a byte at a time, 1 and 2 written.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/devices.h"
#include "terminal/write_all.h"

namespace zuvuza {

// Opens /dev/null on each of the file descriptors 0 to 2 that is closed, so
// that nothing opened later lands on one of them.
void OpenStandardFiles();

class FdStandardFiles : public StandardFiles {
 public:
  // One byte of fd 0; nothing at its end or on a read error, or once the
  // terminal that shows the screen has hung up.
  std::optional<std::uint8_t> readInput() override;
  // Sleeps on fd 0 and on the terminal's hang-up, letting the stop,
  // continue and resize signals in: false when one of them ended the sleep.
  bool waitForInput() override;
  // The terminal that shows the screen while the keys come from fd 0: its
  // hang-up ends the input as the end of fd 0 does, even with SIGHUP
  // ignored.
  void watchTerminal(int fd) { terminal_ = fd; }
  // All of `bytes` to fd 1 (handle 1) or fd 2 (handle 2). The program does
  // not look at the result, as a DOS program would not; the first failure
  // is kept for the end of the run.
  void write(int handle, std::span<const std::uint8_t> bytes) override;

  // The error of the first write to standard output that failed.
  std::optional<int> outputError() const { return outputError_; }

 private:
  std::optional<int> outputError_;
  int terminal_ = -1;
  bool hungUp_ = false;
};

}  // namespace zuvuza
