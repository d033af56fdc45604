// The controlling terminal and every change made to it. One owner opens
// /dev/tty, puts it in raw mode, takes over the signals that would end the
// process, and undoes each change in reverse order when it goes; fatal
// signals get an emergency restore that is async-signal-safe.
#pragma once

#include <termios.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace zuvuza {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const TerminalSize&) const = default;
};

class TerminalSession {
 public:
  // Opens the controlling terminal; open() is false when there is none, and
  // then nothing is changed at all.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Writes all of `bytes` to the terminal.
  void write(std::string_view bytes) const;
  // The size the terminal reports now.
  TerminalSize size() const;
  // True once after each change of the terminal's size (SIGWINCH); a wait
  // for input is cut short by the signal.
  bool takeResize();

  // Asks the terminal to take a size (the xterm window-size request) and
  // waits briefly for it; gives the size it has afterwards. The size found
  // before the first request is asked back at the end.
  TerminalSize requestSize(TerminalSize wanted);

  // The full screen (alternate screen, keypad mode, colours, cursor) is in
  // use from now on; `leave` gives the terminal back its own screen. The
  // emergency restore leaves it by a fixed escape string.
  void enterFullScreen(std::function<void()> leave);
  // Leaves the full screen now, if it is in use.
  void leaveFullScreen();
  bool fullScreen() const { return fullScreen_; }

  // A divide fault of the processor calls this from the signal handler, in
  // builds that can unwind from a faulting instruction (g++ with
  // -fnon-call-exceptions): it is expected to throw. When it returns, or in
  // other builds, the fault is fatal.
  void onDivideFault(std::function<void()> handler);

 private:
  using Undo = std::function<void()>;
  void record(Undo undo) { undo_.push_back(std::move(undo)); }

  int fd_ = -1;
  termios saved_{};
  std::vector<Undo> undo_;
  bool fullScreen_ = false;
  std::function<void()> leave_;
  bool sizeRequested_ = false;
  std::function<void()> divideFault_;
};

}  // namespace zuvuza
