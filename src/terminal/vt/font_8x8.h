// An 8 × 8 console font in code page 437 order, for an 80 × 50 text screen
// on a console whose usual font is 8 × 16.
//
// Each glyph is eight bytes, the top pixel row first, bit 7 the leftmost
// pixel. Letters, digits and signs leave column 7 blank as the gap to the
// next cell and stand on row 6, with row 7 for descenders.
// The box-drawing characters B3h–DAh draw a single line on row and column 3
// and a double line on rows and columns 2 and 4, so that neighbouring cells
// join; lines going right reach column 7, which a VGA repeats into the ninth
// pixel column of codes C0h–DFh.
#pragma once

#include <array>
#include <cstdint>

namespace zuvuza {

inline constexpr int kFont8x8Glyphs = 256;
inline constexpr int kFont8x8Rows = 8;

using Glyph8x8 = std::array<std::uint8_t, kFont8x8Rows>;
using Font8x8Table = std::array<Glyph8x8, kFont8x8Glyphs>;

// The 256 glyphs, indexed by code page 437 code.
const Font8x8Table& Font8x8();

}  // namespace zuvuza
