// The emulated screen on the controlling terminal. Before the first mode set
// the terminal's own screen is the display found at start, and console
// output goes to it at its cursor; from the mode set on, the full screen
// mirrors page 0 cell for cell, presented at sync points only. Restoring the
// start-up mode gives the terminal its own screen back.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/devices.h"
#include "terminal/terminal_session.h"

namespace zuvuza {

class TerminalMonitor : public Monitor {
 public:
  // The screen found at start: `columns` x `rows` in `mode`.
  TerminalMonitor(TerminalSession& session, int columns, int rows, std::uint8_t mode);
  ~TerminalMonitor() override;
  TerminalMonitor(const TerminalMonitor&) = delete;
  TerminalMonitor& operator=(const TerminalMonitor&) = delete;

  void displayChanged(const ScreenView& screen) override;
  void startScreenText(std::span<const std::uint8_t> text) override;
  void present(const ScreenView& screen) override;

  // The full screen is shown (keys then come through its key decoder).
  bool fullScreen() const;
  // The terminal has a new size: the next present shows the screen, or the
  // notice, anew.
  void resized();
  // Sends to the terminal what the screen library wrote outside an update
  // (while reading keys, for one).
  void sendOutput();
  // Counts the presents that sent something to the terminal.
  unsigned long outputs() const { return outputs_; }

 private:
  struct Curses;
  void flushStartText();
  void enterFullScreen(const ScreenView& screen);
  void drawNotice(int rows, int columns, int neededRows, int neededColumns);
  void drawCells(const ScreenView& screen);

  TerminalSession& session_;
  int startColumns_;
  int startRows_;
  std::uint8_t startMode_;
  std::string startText_;  // start-screen output not yet written
  std::unique_ptr<Curses> curses_;
  unsigned long outputs_ = 0;
};

}  // namespace zuvuza
