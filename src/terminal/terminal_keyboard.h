// Keys typed on the controlling terminal, as the PC keyboard BIOS reports
// them. While the full screen is shown, ncurses decodes the key sequences;
// before that every byte typed (UTF-8 decoded) is a key. Its wait sleeps on
// the terminal until something is typed, the terminal hangs up or a signal
// (a change of size among them) comes.
#pragma once

#include <deque>
#include <string>

#include "platform/devices.h"
#include "terminal/terminal_monitor.h"
#include "terminal/terminal_session.h"

namespace zuvuza {

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalSession& session, TerminalMonitor& monitor);

  std::optional<BiosKey> peek() override;
  BiosKey take() override;
  void flush() override;
  void wait() override;

 private:
  void readAvailable();
  void readCurses();
  void readBytes();

  TerminalSession& session_;
  TerminalMonitor& monitor_;
  std::deque<BiosKey> keys_;
  std::string pendingUtf8_;  // the start of a character not yet complete
  bool ended_ = false;       // the terminal has hung up
};

}  // namespace zuvuza
