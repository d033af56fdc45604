// The table from keys as a terminal reports them to the key codes of the PC
// keyboard BIOS: a character code and a scan code. Pure, so that it can be
// walked case by case without a terminal.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zuvuza {

// What a terminal key decoder reports.
enum class TerminalKeyKind {
  Character,  // a typed character (Unicode), control characters included
  Function,   // function key `number`, 1 to 63 (13-24 shifted, 25-48 with Ctrl, 49-63 Alt)
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Backspace,  // the terminal's backspace key sequence
  KeypadEnter,
  KeypadCentre,  // the 5 of the keypad with Num Lock off
  BackTab,       // Shift+Tab
};

enum class KeyModifier { None, Shift, Ctrl, Alt };

struct TerminalKey {
  TerminalKeyKind kind = TerminalKeyKind::Character;
  char32_t character = 0;  // for Character
  int number = 0;          // for Function
  KeyModifier modifier = KeyModifier::None;
};

// A character that code page 437 lacks is typed as this one.
inline constexpr std::uint8_t kUnmappableCharacter = '?';

// The BIOS key for a terminal key: extended keys as character 00h with their
// scan code (F1 00h 3Bh, Up 00h 48h), Enter 0Dh, Esc 1Bh, Backspace 08h,
// Tab 09h, Ctrl+letter 01h-1Ah, DEL (7Fh, what most terminals send for
// Backspace) 08h, other characters their code page 437 code with the US
// layout's scan code where there is one (0 otherwise). A modifier given
// apart counts too: F1-F12 with one as their shifted, Ctrl or Alt number,
// a character with Ctrl as its control character (Ctrl+A 01h).
BiosKey BiosKeyFor(const TerminalKey& key);

}  // namespace zuvuza
