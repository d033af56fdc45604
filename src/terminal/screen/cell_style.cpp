/*
 * Turns VGA attribute bytes into ANSI styles, both colours passing through one lookup table.
 */
#include "terminal/screen/cell_style.h"

namespace zuvuza {

int AnsiColour(int vgaColour) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[vgaColour & 7];
}

CellStyle StyleOf(std::uint8_t attribute) {
  // Attribute 1Eh gives foreground 3 (from 6), background 4 (from 1), bright, no blink.
  return CellStyle{AnsiColour(attribute & 7), AnsiColour((attribute >> 4) & 7),
                   (attribute & 0x08) != 0, (attribute & 0x80) != 0};
}

}  // namespace zuvuza
