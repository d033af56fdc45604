// The one owner of the terminal: the signals that would end the process,
// the terminal itself (/dev/tty, else standard input or output when it is
// one), its description (ncurses), raw mode, the full screen (the alternate
// screen, the size request) and every change made to it, undone in reverse
// order. It has two faces, used by the monitor and the keyboard: present a
// screen view, and read keys or sleep until there may be some.
//
// The terminal is shared with the user and with other programs: keys are
// read no further than the one the program asks for, so that what is typed
// after it stays for the shell; settings are put back without flushing
// input, and only while they are still the ones set here; when standard
// input is not the terminal, the terminal keeps its signal keys.
//
// A Linux console, which has no window, is given its rows by an 8 x 8 font
// instead of the size request, its own font put back at the end.
//
// The order of the changes keeps the user's screen in the terminals that
// act on the size request: the alternate screen is entered before the
// request, and at the end the screen is cleared with the cursor home, the
// size is asked back (only when it is still the one the terminal took on
// the request) and waited for, and only then is the alternate screen left.
// Each change is also kept as a step of the emergency restore, which fatal
// signals, a stop and an exit() from inside a library carry out.
#pragma once

#include <termios.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "terminal/console/console_font.h"
#include "terminal/facts.h"
#include "terminal/keys/decoder.h"
#include "terminal/screen/curses_screen.h"
#include "terminal/screen/glyphs.h"
#include "terminal/screen/size.h"
#include "terminal/signals.h"

namespace zuvuza {

class TerminalSession {
 public:
  // Finds the terminal, reads its description, takes over the signals, then
  // puts the terminal in raw mode; open() is false when there is none, and
  // then SIGINT alone is changed.
  TerminalSession();
  // Undoes every change, last first.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // How code page 437 is shown here (the locale's codeset); while open().
  const ScreenGlyphs& glyphs() const { return *glyphs_; }
  // Writes all of `bytes` to the terminal.
  void write(std::string_view bytes) const;
  // The size the terminal reports now.
  TerminalSize size() const;

  // ---- The screen ----
  // Takes the full screen for a screen of `view`'s size: the alternate
  // screen, then a smaller terminal is asked to grow. Throws TerminalFailure
  // when the terminal cannot show a full screen (its description could not
  // be read or used); nothing is sent then.
  void enterFullScreen(const ScreenView& view);
  // Gives the terminal its own screen back: cleared, cursor home, its size
  // back, the alternate screen left.
  void leaveFullScreen();
  bool fullScreen() const { return fullScreenMark_ != kNone; }
  // Shows `view` on the full screen: anew from a cleared terminal after a
  // change of size or a stop.
  void present(const ScreenView& view);
  // The next present draws every cell anew.
  void repaint();

  // ---- The keys ----
  // Hands what has been typed to `decoder`, without waiting, until it has a
  // key: the rest stays in the terminal's queue.
  void readInput(KeyDecoder& decoder);
  // Drops every key typed so far, in `decoder` and in the terminal's queue.
  void flushInput(KeyDecoder& decoder);
  // Sleeps until the terminal has input or hangs up, or a signal comes (a
  // change of size, a continue after a stop).
  void waitForInput();
  // The terminal has hung up: no key will come.
  bool hungUp() const { return hungUp_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Undo {
    int emergencyStep;            // carried out first; -1 for none
    std::function<void()> after;  // then this
  };
  void loadDescription();
  void record(int emergencyStep, std::function<void()> after = {});
  void undoTo(std::size_t mark);
  void requestSize();
  void growConsole(TerminalSize before);
  void takeContinue();
  void resume();
  void followSize();

  std::optional<TerminalSignals> signals_;
  std::unique_ptr<const ScreenGlyphs> glyphs_;  // made for a terminal only
  TerminalFacts facts_;
  int fd_ = -1;
  termios saved_{};
  termios raw_{};
  std::vector<Undo> undo_;
  std::unique_ptr<CursesScreen> curses_;
  std::optional<TerminalFailure> failure_;  // why there is no description
  bool entered_ = false;                    // the full screen was taken before
  std::size_t fullScreenMark_ = kNone;
  TerminalSize needed_;
  TerminalSize shownSize_;                  // the size the full screen was last drawn for
  int sizeBackStep_ = -1;                   // the emergency step that asks the size back
  TerminalSize sizeAsked_;                  // the last grow asked for
  TerminalSize sizeTaken_;                  // the size taken on it, where not the one asked
  std::optional<ConsoleFont> consoleFont_;  // made for a terminal only
  int fontStep_ = -1;                       // the emergency step that puts it back
  bool hungUp_ = false;
};

}  // namespace zuvuza
