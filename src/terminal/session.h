// The one owner of the terminal: the signals that would end the process,
// the terminal itself (/dev/tty, else standard input or output when it is
// one), raw mode and the list of every change made to it, undone in reverse
// order. Beside it, recording into the same list, the full screen (the
// description, the alternate screen, the size request, a console's font);
// and the key input. The monitor and the keyboard are given those, never
// the session.
//
// The terminal is shared with the user and with other programs: settings
// are put back without flushing input, and only while they are still the
// ones set here; when standard input is not the terminal, the terminal
// keeps its signal keys.
//
// Each change is also kept as a step of the emergency restore, which fatal
// signals, a stop and an exit() from inside a library carry out.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <vector>

#include "terminal/device.h"
#include "terminal/facts.h"
#include "terminal/full_screen.h"
#include "terminal/input.h"
#include "terminal/keys/key_strings.h"
#include "terminal/screen/glyphs.h"
#include "terminal/signals.h"
#include "terminal/undo.h"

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

  bool open() const { return device_.open(); }
  const TerminalDevice& device() const { return device_; }
  // How code page 437 is shown here (the locale's codeset); while open().
  const ScreenGlyphs& glyphs() const { return *glyphs_; }
  // The full screen and the key input; while open().
  FullScreen& fullScreen() { return *fullScreen_; }
  TerminalInput& input() { return *input_; }
  // The key strings of the terminal's description; none where it could not
  // be read.
  const std::vector<KeyString>& keyStrings() const { return keyStrings_; }

 private:
  std::optional<TerminalSignals> signals_;
  std::unique_ptr<const ScreenGlyphs> glyphs_;  // made for a terminal only
  TerminalFacts facts_;
  TerminalDevice device_;
  termios saved_{};
  termios raw_{};
  UndoList undo_;
  std::optional<TerminalInput> input_;
  std::optional<FullScreen> fullScreen_;
  std::vector<KeyString> keyStrings_;
};

}  // namespace zuvuza
