#include "terminal/screen/cell_style.h"

#include <gtest/gtest.h>

namespace zuvuza {
namespace {

TEST(CellStyle, VgaColoursBecomeAnsiColours) {
  // black, blue, green, cyan, red, magenta, brown, light grey
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int vga = 0; vga < 8; ++vga) EXPECT_EQ(AnsiColour(vga), ansi[vga]) << "colour " << vga;
}

TEST(CellStyle, AttributeBitsSplitIntoColoursBrightAndBlink) {
  EXPECT_EQ(StyleOf(0x07), (CellStyle{7, 0, false, false}));  // the console's light grey
  EXPECT_EQ(StyleOf(0x02), (CellStyle{2, 0, false, false}));  // green on black
  EXPECT_EQ(StyleOf(0x20), (CellStyle{0, 2, false, false}));  // black on green
  EXPECT_EQ(StyleOf(0x1E), (CellStyle{3, 4, true, false}));   // yellow on blue
  EXPECT_EQ(StyleOf(0x4C), (CellStyle{1, 1, true, false}));   // light red on red
  EXPECT_EQ(StyleOf(0xF1), (CellStyle{4, 7, false, true}));   // blinking blue on grey
}

}  // namespace
}  // namespace zuvuza
