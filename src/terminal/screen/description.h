// The terminal's description, read from the terminfo database when the
// session starts and before anything of the terminal is changed: what the
// full screen sends (the strings the renderer formats, the set-up and the
// ending, the line-drawing set). Only the database is used: nothing is
// written or read on the terminal here, and no signal is touched.
#pragma once

#include <string>

#include "terminal/screen/glyphs.h"
#include "terminal/screen/renderer.h"

namespace zuvuza {

class TerminalDescription {
 public:
  // The description of the terminal type TERM names for the terminal on
  // `fd`; an unknown type is taken for an xterm, which most terminals
  // follow, and so is an unset TERM where `untypedIsXterm`. Throws
  // TerminalFailure when none can be read or the one read cannot be used:
  // no cursor addressing, or a string the program formats with numbers that
  // takes a text or a parameter it is not given.
  TerminalDescription(int fd, bool untypedIsXterm);
  ~TerminalDescription();
  TerminalDescription(const TerminalDescription&) = delete;
  TerminalDescription& operator=(const TerminalDescription&) = delete;

  // A string capability without its padding; empty where there is none.
  std::string capability(const char* name) const;
  // A numeric capability; -1 where there is none.
  int number(const char* name) const;
  // The strings the renderer needs; without colours where `colour` is false.
  TerminalStrings strings(bool colour) const;
  // Each code's bytes on this terminal: line drawing by the letters of the
  // terminal's alternate character set, or its ASCII stand-ins where the
  // terminal has none.
  GlyphTable glyphBytes(const ScreenGlyphs& glyphs) const;
  // What takes the full screen on a terminal of `rows` rows: the alternate
  // character set enabled, the alternate screen, the whole screen the
  // scrolling region, attributes and insert mode off, automatic margins on,
  // keypad mode, the cursor hidden.
  std::string enterString(int rows) const;
};

}  // namespace zuvuza
