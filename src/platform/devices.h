// What the emulated PC is connected to: a monitor that shows its screen, a
// keyboard that types its keys, and the files behind its redirected standard
// handles. Tests plug in recording or scripted ones; the terminal plugs in
// the user's terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace zuvuza {

class EmulatedPc;

// Shows the emulated screen. EmulatedPc tells it what changed; a monitor
// presents only at sync points, never once per write.
class Monitor {
 public:
  virtual ~Monitor() = default;
  // The display's mode, size or shown page changed (AH=00h, AX=1112h, AH=05h).
  virtual void displayChanged(const EmulatedPc& /*pc*/) {}
  // Console output while the screen still shows what was found at start (no
  // mode set yet): the characters written, and "\r\n" for each move of the
  // cursor to a later row or scroll of the screen.
  virtual void startScreenText(std::span<const std::uint8_t> /*text*/) {}
  // A sync point (before a key wait sleeps, before the process ends): show
  // what the screen holds now.
  virtual void present(const EmulatedPc& /*pc*/) {}
};

// Types keys into the BIOS keyboard buffer.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, left waiting; nothing when none is typed. Never waits long.
  virtual std::optional<BiosKey> peek() = 0;
  // Takes the next key, waiting for one.
  virtual BiosKey take() = 0;
  // Drops every key typed so far.
  virtual void flush() = 0;
};

// The files behind the standard handles when they are redirected.
class StandardFiles {
 public:
  virtual ~StandardFiles() = default;
  // One byte of standard input; nothing at its end.
  virtual std::optional<std::uint8_t> readInput() = 0;
  // Bytes for standard output (handle 1) or standard error (handle 2).
  virtual void write(int handle, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace zuvuza
