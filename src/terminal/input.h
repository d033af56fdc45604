// The keys' bytes as the terminal sends them, read no further than one key
// needs: what is typed after the key that the program takes stays queued
// for whoever reads the terminal next, as a PC's keyboard buffer keeps the
// keys a program did not take.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/device.h"
#include "terminal/keys/decoder.h"

namespace zuvuza {

class TerminalInput {
 public:
  explicit TerminalInput(const TerminalDevice& device) : device_(device) {}

  // Hands what has been typed to `decoder`, without waiting but for the
  // short wait that tells a lone Esc or a character begun from the start of
  // a longer one, until it has a key: the rest stays in the terminal's
  // queue.
  void read(KeyDecoder& decoder);
  // Drops every key typed so far, in `decoder` and in the terminal's queue.
  void flush(KeyDecoder& decoder);
  // Sleeps until the terminal has input or hangs up, or a signal comes (a
  // change of size, a continue after a stop).
  void wait();
  // The terminal has hung up: no key will come.
  bool hungUp() const { return hungUp_; }
  // Sends `query` and reads the terminal's answers, each whole, until one
  // that `last` accepts or until about `milliseconds` have passed; what is
  // typed meanwhile is kept for read(), in order. Gives the answers.
  std::vector<std::string> ask(std::string_view query,
                               const std::function<bool(std::string_view)>& last, int milliseconds);
  // Puts `bytes`, read but not taken, back in front of the terminal's queue
  // where the system lets a program do so; otherwise they are lost.
  void giveBack(std::string_view bytes);

 private:
  // Waits up to `milliseconds` for a byte; nothing when none came, or the
  // terminal hung up.
  bool readable(int milliseconds);
  // One byte from the terminal; nothing at its end or at an error, which
  // count as its hang-up.
  std::optional<std::uint8_t> readByte();

  const TerminalDevice& device_;
  bool hungUp_ = false;
  std::string typed_;  // read while answers were awaited, not yet decoded
};

}  // namespace zuvuza
