// How a text-mode attribute byte looks on an ANSI colour terminal.
#pragma once

#include <cstdint>

namespace zuvuza {

// The ANSI colour number (0-7) of a VGA colour number (0-7): the VGA counts
// blue as bit 0 and red as bit 2, ANSI the other way round.
int AnsiColour(int vgaColour);

struct CellStyle {
  int foreground = 7;   // ANSI 0-7
  int background = 0;   // ANSI 0-7
  bool bright = false;  // attribute bit 3: the bright foreground
  bool blink = false;   // attribute bit 7
  bool operator==(const CellStyle&) const = default;
};

// Bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink.
CellStyle StyleOf(std::uint8_t attribute);

}  // namespace zuvuza
