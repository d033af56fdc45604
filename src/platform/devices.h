// What the emulated PC is connected to: a monitor that shows its screen, a
// keyboard that types its keys, and the files behind its redirected standard
// handles. Tests plug in recording or scripted ones; the terminal plugs in
// the user's terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace zuvuza {

// What a monitor sees of the screen: the shown page of the displayed
// segment, its size and mode, the cursor. A view for the length of one call
// to the monitor; it is not kept.
struct ScreenView {
  std::uint8_t mode = 3;
  int rows = 25;
  int columns = 80;
  // True until the first mode set: the screen is still the one found at start.
  bool startScreen = true;
  // rows x columns cells, character then attribute (fewer where the page runs
  // past the memory).
  std::span<const std::uint8_t> cells;
  CursorInfo cursor;         // of the shown page
  bool cursorShown = false;  // its shape shows it on the screen

  // Character and attribute of the cell at a 0-based row and column; 0 off
  // the screen or past the cells.
  std::uint8_t character(int row, int column) const { return cellByte(row, column, 0); }
  std::uint8_t attribute(int row, int column) const { return cellByte(row, column, 1); }

 private:
  std::uint8_t cellByte(int row, int column, int part) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) return 0;
    std::size_t offset = (std::size_t(row) * columns + column) * 2 + part;
    return offset < cells.size() ? cells[offset] : 0;
  }
};

// Shows the emulated screen. EmulatedPc tells it what changed; a monitor
// presents only at sync points, never once per write.
class Monitor {
 public:
  virtual ~Monitor() = default;
  // The display's mode, size or shown page changed (AH=00h, AX=1112h, AH=05h).
  virtual void displayChanged(const ScreenView& /*screen*/) {}
  // Console output while the screen still shows what was found at start (no
  // mode set yet): the characters written, and "\r\n" for each move of the
  // cursor to a later row or scroll of the screen.
  virtual void startScreenText(std::span<const std::uint8_t> /*text*/) {}
  // The PC is about to wait (for a key, for standard input): show what the
  // screen holds now.
  virtual void present(const ScreenView& /*screen*/) {}
};

// Types keys into the BIOS keyboard buffer.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, left waiting; nothing when none is typed. Never waits.
  virtual std::optional<BiosKey> peek() = 0;
  // Takes the key that peek gave.
  virtual BiosKey take() = 0;
  // Drops every key typed so far.
  virtual void flush() = 0;
  // Sleeps until a key may have come or the screen may need showing anew
  // (its size changed, the process was continued). The PC presents the
  // screen before it calls this, when its polls keep finding no key.
  virtual void wait() = 0;
};

// The files behind the standard handles when they are redirected.
class StandardFiles {
 public:
  virtual ~StandardFiles() = default;
  // One byte of standard input; nothing at its end.
  virtual std::optional<std::uint8_t> readInput() = 0;
  // Sleeps until standard input has a byte or has ended (true), or until
  // the screen may need showing anew (its size changed, the process was
  // continued: false). The PC presents the screen before each wait.
  virtual bool waitForInput() { return true; }
  // Bytes for standard output (handle 1) or standard error (handle 2).
  virtual void write(int handle, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace zuvuza
