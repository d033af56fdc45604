// The full screen on the terminal: ncurses for the terminal's description
// (its capabilities, key strings, colours and line-drawing set) and key
// decoding; the cells that changed are written by a ScreenRenderer of ours,
// never by ncurses' own update, so that nothing ncurses draws later can
// disturb them. What ncurses writes itself goes nowhere: the terminal is
// sent only what the session composes from the description (enterString,
// capability) and what the renderer wrote. The session decides when
// anything is sent and in what order.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/devices.h"
#include "terminal/screen/failure.h"
#include "terminal/screen/glyphs.h"
#include "terminal/screen/size.h"

namespace zuvuza {

// The failure of a screen of `size` that memory cannot hold.
TerminalFailure NoMemoryForScreen(TerminalSize size);

// What the session knows that the description does not say.
struct CursesOptions {
  // TERM unset is taken for an xterm (false: it is a terminal without cursor
  // addressing, as in Emacs' shell).
  bool untypedIsXterm = true;
  // Colours where the terminal has them (false: drawn as on a terminal
  // without colours).
  bool colour = true;
  // A Linux console: the size notice says what helps there.
  bool console = false;
};

class CursesScreen {
 public:
  // ncurses for the terminal on `fd`, of `size`, its description read; the
  // terminal itself is not touched. Throws TerminalFailure when it cannot be
  // set up, or the description cannot be used (no cursor addressing, a
  // number string that takes a text).
  CursesScreen(int fd, TerminalSize size, const ScreenGlyphs& glyphs,
               const CursesOptions& options = {});
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // What the renderer wrote since the last call; it is then forgotten.
  std::string takeOutput();
  // What takes the full screen at the present size, as ncurses' own set-up
  // would send it but for the meta mode, which nothing would undo.
  std::string enterString() const;
  // A string capability of the terminal's description with its padding
  // done; empty when the terminal has none.
  std::string capability(const char* name) const;

  // The terminal has a new size; throws TerminalFailure when ncurses cannot
  // make a screen of it.
  void resize(TerminalSize size);
  // The next show clears the terminal and draws every cell anew.
  void repaintFromClear();
  // Shows `view` centred in the terminal, or a notice when the terminal is
  // smaller than the view; what changed since the last show is written.
  void show(const ScreenView& view);
  // The next code ncurses reads from the terminal, without waiting: a byte
  // as typed, or a key it decoded from the terminal's sequence for it
  // (KEY_UP, ...); nothing when nothing more has come. Changes of size are
  // left out: the session notes them itself.
  std::optional<int> readCode();
  // Drops every key typed and not yet read.
  void flushInput();
  // The terminal was given back and taken again: the cursor's state shown
  // is not known.
  void forgetCursor();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zuvuza
