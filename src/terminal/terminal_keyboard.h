// Keys typed on the controlling terminal, as the PC keyboard BIOS reports
// them. While the full screen is shown, ncurses decodes the key sequences;
// before that every byte typed (UTF-8 decoded) is a key. A key poll that
// keeps finding nothing sleeps on the terminal for a moment, so that a key
// wait does not keep a processor busy.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "platform/devices.h"
#include "terminal/terminal_monitor.h"
#include "terminal/terminal_session.h"

namespace zuvuza {

// Counts polls that find no key; after kBusyPolls of them in quick
// succession, the next one may sleep.
class IdlePacer {
 public:
  static constexpr int kBusyPolls = 10;
  static constexpr std::chrono::milliseconds kQuickSuccession{50};
  static constexpr int kSleepMilliseconds = 10;
  // An empty poll; true when it should sleep.
  bool emptyPoll();
  // A key came (or the screen changed): polling is busy again.
  void reset() { emptyPolls_ = 0; }

 private:
  int emptyPolls_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalSession& session, TerminalMonitor& monitor);

  // Called before the keyboard sleeps: shows what the screen holds.
  void beforeSleep(std::function<void()> sync) { sync_ = std::move(sync); }

  std::optional<BiosKey> peek() override;
  BiosKey take() override;
  void flush() override;

 private:
  void readAvailable();
  void readCurses();
  void readBytes();
  // Waits up to `milliseconds` (-1: for ever) for input on the terminal.
  void waitForInput(int milliseconds);

  TerminalSession& session_;
  TerminalMonitor& monitor_;
  std::function<void()> sync_;
  std::deque<BiosKey> keys_;
  std::string pendingUtf8_;  // the start of a character not yet complete
  bool ended_ = false;       // the terminal has hung up
  bool resized_ = false;     // the terminal's size changed since the screen was shown
  IdlePacer pacer_;
  unsigned long outputsSeen_ = 0;  // the monitor's output count at the last poll
};

}  // namespace zuvuza
