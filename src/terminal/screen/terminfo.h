// The strings of the terminal description in use (the one a
// TerminalDescription has set up), apart from term.h, which defines a macro
// for every capability name. Padding ($<...>) is stripped from every
// string: a delay the description asks for is never slept, as no terminal
// a user has needs it.
#pragma once

#include <string>
#include <string_view>

namespace zuvuza {

// Reads the description of the terminal type `name` for the terminal on
// `fd` (nothing is sent to it) and makes it the one in use; `*error` is
// the errno of a failure. False when it cannot be read.
bool LoadTerminfo(const char* name, int fd, int* error);
// Deletes the description in use.
void UnloadTerminfo();

// A numeric capability; -1 where the terminal has none.
int TerminfoNumber(const char* name);
// A boolean capability.
bool TerminfoFlag(const char* name);
// The terminal has the string capability `name`.
bool TerminfoHas(const char* name);

// The capability `name` ("smcup", "clear", ...) without its padding; empty
// when the terminal has none.
std::string TerminfoString(const char* name);
// A parameterised one ("cup", "setaf") with its parameters put in; empty
// when the terminal has none or it could not be used with them.
std::string TerminfoString(const char* name, int first, int second = 0);
// Whether a parameterised string can be formatted with `parameters`
// numbers: it takes no text (%s, %l, which would read a number as the
// address of a text) and no parameter past the ones given (%p3 for a
// string given two).
enum class Formatting { kUsable, kTakesText, kTakesMore };
Formatting FormattingWith(std::string_view value, int parameters);
// The same for the capability `name`; usable where the terminal has none.
Formatting TerminfoFormattingWith(const char* name, int parameters);
// `value` without its padding.
std::string WithoutPadding(std::string_view value);

}  // namespace zuvuza
