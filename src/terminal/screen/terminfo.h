// A string capability of the current terminal's description (ncurses' set
// terminal), apart from curses.h: term.h defines a macro for every
// capability name.
#pragma once

#include <string>

namespace zuvuza {

// The capability `name` ("smcup", "clear", ...) with its padding done;
// empty when the terminal has none.
std::string TerminfoString(const char* name);
// A parameterised one ("cup", "setaf") with its parameters put in; empty
// when it would take a text parameter.
std::string TerminfoString(const char* name, int first, int second = 0);
// False when the capability `name` takes a text parameter (%s, %l), which
// a number put in would be read as the address of; true when it takes only
// numbers or the terminal has none.
bool TerminfoTakesNumbers(const char* name);
// The same, for a capability's value.
bool TakesOnlyNumbers(const char* value);

}  // namespace zuvuza
