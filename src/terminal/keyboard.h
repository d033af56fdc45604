// Keys typed on the terminal, as the PC keyboard BIOS reports them: the
// session's key face. Its wait sleeps until something is typed, the
// terminal hangs up or a signal (a change of size, a continue) comes; a
// hang-up ends every wait as the end of input does (Esc, and the program
// leaves).
#pragma once

#include "platform/devices.h"
#include "terminal/keys/decoder.h"
#include "terminal/session.h"

namespace zuvuza {

class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(TerminalSession& session);

  std::optional<BiosKey> peek() override;
  BiosKey take() override;
  void flush() override;
  void wait() override;

 private:
  TerminalSession& session_;
  KeyDecoder decoder_;
};

}  // namespace zuvuza
