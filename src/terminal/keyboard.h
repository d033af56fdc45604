// Keys typed on the terminal, as the PC keyboard BIOS reports them: the
// session's key face. Its wait sleeps until something is typed, the
// terminal hangs up or a signal (a change of size, a continue) comes; a
// hang-up ends every wait as the end of input does (Esc, and the program
// leaves).
#pragma once

#include "platform/devices.h"
#include "terminal/input.h"
#include "terminal/keys/decoder.h"
#include "terminal/keys/key_strings.h"

namespace zuvuza {

class TerminalKeyboard : public Keyboard {
 public:
  // Keys in UTF-8 where `utf8`, else in the locale's codeset; the
  // description's key strings in `strings`.
  TerminalKeyboard(TerminalInput& input, bool utf8, std::vector<KeyString> strings);
  // Gives back to the terminal what was read but not taken.
  ~TerminalKeyboard() override;

  std::optional<BiosKey> peek() override;
  BiosKey take() override;
  void flush() override;
  void wait() override;

 private:
  TerminalInput& input_;
  KeyDecoder decoder_;
};

}  // namespace zuvuza
