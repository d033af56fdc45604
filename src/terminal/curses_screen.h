// The full screen through ncurses: the terminal's description (its
// capabilities, key strings, colours and line-drawing set), the update of
// the cells that changed, and key decoding. ncurses writes to a memory file,
// not to the terminal: it flushes its output at every cursor move, and a
// sheet would reach the terminal in a hundred pieces; the session sends
// what it wrote in one write. The session decides when anything is sent
// and in what order.
#pragma once

#include <memory>
#include <string>

#include "platform/devices.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_glyphs.h"
#include "terminal/terminal_size.h"

namespace zuvuza {

class CursesScreen {
 public:
  // ncurses for the terminal on `fd`, of `size`; throws TerminalFailure when
  // it cannot be set up or the terminal has no cursor addressing.
  CursesScreen(int fd, TerminalSize size, const ScreenGlyphs& glyphs);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // What ncurses wrote since the last call; it is then forgotten.
  std::string takeOutput();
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
  // Reads what has been typed, without waiting.
  void readInput(KeyDecoder& decoder);
  // The terminal was given back and taken again: the cursor's state shown
  // is not known.
  void forgetCursor();

 private:
  struct State;
  void drawNotice(const ScreenView& view);
  void drawCells(const ScreenView& view);
  std::unique_ptr<State> state_;
};

}  // namespace zuvuza
