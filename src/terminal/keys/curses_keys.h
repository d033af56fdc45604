// What ncurses reads from the terminal as the PC keyboard's keys: the codes
// of the keys it decodes from their sequences (KEY_UP, KEY_F(1), the
// modified keys the terminal's description names), and plain bytes.
#pragma once

#include <optional>

#include "terminal/keys/decoder.h"
#include "terminal/keys/table.h"

namespace zuvuza {

// The key of an ncurses key code; nothing for a code that is no key of the
// PC keyboard (a mouse event, a key the table does not know). Codes that the
// terminal's description defines (kUP5 for Ctrl+Up) are named through the
// ncurses screen in use.
std::optional<TerminalKey> CursesKey(int code);

// Hands one code that ncurses read (wgetch) to `decoder`: a byte, or a key.
void DecodeCursesCode(int code, KeyDecoder& decoder);

}  // namespace zuvuza
