// A string capability of the current terminal's description (ncurses' set
// terminal), apart from curses.h: term.h defines a macro for every
// capability name.
#pragma once

#include <string>

namespace zuvuza {

// The capability `name` ("smcup", "clear", ...) with its padding done;
// empty when the terminal has none.
std::string TerminfoString(const char* name);
// A parameterised one ("cup", "setaf") with its parameters put in.
std::string TerminfoString(const char* name, int first, int second = 0);

}  // namespace zuvuza
