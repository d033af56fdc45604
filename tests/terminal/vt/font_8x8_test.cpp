#include "terminal/vt/font_8x8.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvuza {
namespace {

constexpr int kFirstBox = 0xB3;
constexpr int kLastBox = 0xDA;

// The box-drawing characters B3h to DAh in code page 437 order.
constexpr std::string_view kBoxChart = "│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌";

bool Lit(int code, int row, int column) {
  return (Font8x8()[code][row] & (0x80 >> column)) != 0;
}

enum Side { kUp, kDown, kLeft, kRight };

// The pixels along one edge of a glyph, bit 7 the top or left end.
unsigned Edge(int code, Side side) {
  unsigned bits = 0;
  for (int i = 0; i < 8; ++i) {
    const bool lit = side == kUp     ? Lit(code, 0, i)
                     : side == kDown ? Lit(code, 7, i)
                     : side == kLeft ? Lit(code, i, 0)
                                     : Lit(code, i, 7);
    if (lit) bits |= 0x80u >> i;
  }
  return bits;
}

bool Vertical(Side side) {
  return side == kUp || side == kDown;
}

// The code of each character of `text`: a space or a box-drawing character.
std::vector<int> Codes(std::string_view text) {
  std::vector<int> codes;
  while (!text.empty()) {
    if (text.front() == ' ') {
      codes.push_back(0x20);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t at = kBoxChart.find(text.substr(0, 3));
    EXPECT_TRUE(at != std::string_view::npos && at % 3 == 0) << text;
    if (at == std::string_view::npos) return codes;
    codes.push_back(kFirstBox + static_cast<int>(at / 3));
    text.remove_prefix(3);
  }
  return codes;
}

bool IsBox(int code) {
  return code >= kFirstBox && code <= kLastBox;
}

// Lines meet at the edges only if every glyph puts them in the same place:
// one single line through the middle of the cell (row or column 3 or 4), and
// a double line as two lines one pixel either side of it.
TEST(Font8x8, BoxEdgesCarryNoneOrTheOneSingleOrDoubleLine) {
  const unsigned singleRow = Edge(0xC4, kLeft);   // ─
  const unsigned singleColumn = Edge(0xB3, kUp);  // │
  for (const unsigned single : {singleRow, singleColumn}) {
    EXPECT_TRUE(single == 0x10 || single == 0x08) << single;
  }
  const unsigned doubleRow = (singleRow << 1) | (singleRow >> 1);
  const unsigned doubleColumn = (singleColumn << 1) | (singleColumn >> 1);
  EXPECT_EQ(Edge(0xCD, kLeft), doubleRow);   // ═
  EXPECT_EQ(Edge(0xBA, kUp), doubleColumn);  // ║

  for (int code = kFirstBox; code <= kLastBox; ++code) {
    for (const Side side : {kUp, kDown, kLeft, kRight}) {
      const unsigned edge = Edge(code, side);
      const unsigned single = Vertical(side) ? singleColumn : singleRow;
      const unsigned twin = Vertical(side) ? doubleColumn : doubleRow;
      EXPECT_TRUE(edge == 0 || edge == single || edge == twin)
          << std::hex << code << " side " << side << " edge " << edge;
    }
    // A VGA widens only C0h-DFh to nine pixels by repeating column 8, so
    // nothing else may run on to the right.
    if (Edge(code, kRight) != 0) {
      EXPECT_TRUE(code >= 0xC0 && code <= 0xDF) << std::hex << code;
    }
  }
}

enum class Arm { kNone, kSingle, kDouble };

Arm ArmOf(int code, Side side) {
  switch (std::popcount(Edge(code, side))) {
    case 0:
      return Arm::kNone;
    case 1:
      return Arm::kSingle;
    default:
      return Arm::kDouble;
  }
}

TEST(Font8x8, BoxCharactersHaveTheArmsOfTheChart) {
  constexpr Arm N = Arm::kNone;
  constexpr Arm S = Arm::kSingle;
  constexpr Arm D = Arm::kDouble;
  struct Case {
    int code;
    const char* name;
    Arm up, down, left, right;
  };
  const Case cases[] = {
      {0xC9, "╔", N, D, N, D}, {0xBB, "╗", N, D, D, N}, {0xC8, "╚", D, N, N, D},
      {0xBC, "╝", D, N, D, N}, {0xB5, "╡", S, S, D, N}, {0xC7, "╟", D, D, N, S},
      {0xB7, "╖", N, D, S, N}, {0xD4, "╘", S, N, N, D}, {0xCF, "╧", S, N, D, D},
      {0xD2, "╥", N, D, S, S}, {0xC5, "┼", S, S, S, S}, {0xCE, "╬", D, D, D, D},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArmOf(c.code, kUp), c.up) << c.name;
    EXPECT_EQ(ArmOf(c.code, kDown), c.down) << c.name;
    EXPECT_EQ(ArmOf(c.code, kLeft), c.left) << c.name;
    EXPECT_EQ(ArmOf(c.code, kRight), c.right) << c.name;
  }
}

// Frames of every kind, which between them use all forty box characters.
// Surrounded by blank cells, each must join exactly: two cells share lit
// edge pixels where both hold a line and none elsewhere.
TEST(Font8x8, FramesJoinFromCellToCell) {
  const std::vector<std::vector<std::string_view>> frames = {
      {"┌─┬─┐", "│ │ │", "├─┼─┤", "│ │ │", "└─┴─┘"},
      {"╔═╦═╗", "║ ║ ║", "╠═╬═╣", "║ ║ ║", "╚═╩═╝"},
      {"╒═╤═╕", "│ │ │", "╞═╪═╡", "│ │ │", "╘═╧═╛"},
      {"╓─╥─╖", "║ ║ ║", "╟─╫─╢", "║ ║ ║", "╙─╨─╜"},
  };
  std::vector<bool> used(kLastBox + 1);
  for (const auto& frame : frames) {
    std::vector<std::vector<int>> grid;
    for (const std::string_view line : frame) {
      std::vector<int> row = Codes(line);
      row.insert(row.begin(), 0x20);
      row.push_back(0x20);
      grid.push_back(row);
    }
    grid.insert(grid.begin(), std::vector<int>(grid[0].size(), 0x20));
    grid.push_back(grid[0]);
    const std::string where = std::string(frame[0]) + "...";
    for (std::size_t r = 0; r < grid.size(); ++r) {
      for (std::size_t c = 0; c < grid[r].size(); ++c) {
        const int code = grid[r][c];
        if (IsBox(code)) used[code] = true;
        if (c + 1 < grid[r].size()) {
          const int right = grid[r][c + 1];
          EXPECT_EQ(Edge(code, kRight), Edge(right, kLeft))
              << where << " row " << r << " col " << c;
          EXPECT_EQ(Edge(code, kRight) != 0, IsBox(code) && IsBox(right))
              << where << " row " << r << " col " << c;
        }
        if (r + 1 < grid.size()) {
          const int below = grid[r + 1][c];
          EXPECT_EQ(Edge(code, kDown), Edge(below, kUp)) << where << " row " << r << " col " << c;
          EXPECT_EQ(Edge(code, kDown) != 0, IsBox(code) && IsBox(below))
              << where << " row " << r << " col " << c;
        }
      }
    }
  }
  for (int code = kFirstBox; code <= kLastBox; ++code) EXPECT_TRUE(used[code]) << std::hex << code;
}

// Inside the cell, lines are one pixel wide and each runs from one edge to
// another: no blobs, no stray pixels, no gaps in a corner.
TEST(Font8x8, BoxLinesAreThinAndRunEdgeToEdge) {
  for (int code = kFirstBox; code <= kLastBox; ++code) {
    for (int r = 0; r + 1 < 8; ++r) {
      for (int c = 0; c + 1 < 8; ++c) {
        EXPECT_FALSE(Lit(code, r, c) && Lit(code, r, c + 1) && Lit(code, r + 1, c) &&
                     Lit(code, r + 1, c + 1))
            << std::hex << code << " at " << r << "," << c;
      }
    }
    bool seen[8][8] = {};
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!Lit(code, r, c) || seen[r][c]) continue;
        // Flood one line (four-connected) and note the edges it reaches.
        unsigned edges = 0;
        std::vector<std::pair<int, int>> stack = {{r, c}};
        seen[r][c] = true;
        constexpr std::pair<int, int> kSteps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        while (!stack.empty()) {
          const auto [y, x] = stack.back();
          stack.pop_back();
          edges |=
              (y == 0 ? 1u : 0u) | (y == 7 ? 2u : 0u) | (x == 0 ? 4u : 0u) | (x == 7 ? 8u : 0u);
          for (const auto& [dy, dx] : kSteps) {
            const int ny = y + dy;
            const int nx = x + dx;
            if (ny < 0 || ny > 7 || nx < 0 || nx > 7 || seen[ny][nx] || !Lit(code, ny, nx))
              continue;
            seen[ny][nx] = true;
            stack.push_back({ny, nx});
          }
        }
        EXPECT_GE(std::popcount(edges), 2) << std::hex << code << " line at " << r << "," << c;
      }
    }
  }
}

// Pairs that together fill the cell without overlapping; where the first is
// a half or a shade, its share of the 64 pixels is given too.
TEST(Font8x8, ComplementaryGlyphsFillTheCell) {
  struct Case {
    int first, second;
    int firstPixels;  // -1 when any share will do
  };
  const Case cases[] = {
      {0xDF, 0xDC, 32},  // ▀ ▄
      {0xDD, 0xDE, 32},  // ▌ ▐
      {0xB0, 0xB2, 16},  // ░ ▓
      {0x07, 0x08, -1},  // • ◘
      {0x09, 0x0A, -1},  // ○ ◙
  };
  for (const Case& c : cases) {
    int pixels = 0;
    for (int row = 0; row < 8; ++row) {
      const unsigned first = Font8x8()[c.first][row];
      const unsigned second = Font8x8()[c.second][row];
      EXPECT_EQ(first & second, 0u) << std::hex << c.first << " row " << row;
      EXPECT_EQ(first | second, 0xFFu) << std::hex << c.first << " row " << row;
      pixels += std::popcount(first);
    }
    if (c.firstPixels >= 0) {
      EXPECT_EQ(pixels, c.firstPixels) << std::hex << c.first;
    }
  }
  // ▒ alternates pixel by pixel, across the cell edges too, so it tiles.
  for (int row = 0; row < 8; ++row) {
    const unsigned bits = Font8x8()[0xB1][row];
    const unsigned rotated = ((bits >> 1) | (bits << 7)) & 0xFFu;
    EXPECT_EQ(rotated, bits ^ 0xFFu) << row;
    EXPECT_EQ(Font8x8()[0xB1][(row + 1) % 8], bits ^ 0xFFu) << row;
  }
}

TEST(Font8x8, GlyphsAreDistinctAndTextKeepsItsGaps) {
  const Font8x8Table& font = Font8x8();
  const auto blank = [](int code) { return code == 0x00 || code == 0x20 || code == 0xFF; };
  for (int a = 0; a < kFont8x8Glyphs; ++a) {
    EXPECT_EQ(font[a] == Glyph8x8{}, blank(a)) << std::hex << a;
    for (int b = a + 1; b < kFont8x8Glyphs; ++b) {
      if (!blank(a)) {
        EXPECT_NE(font[a], font[b]) << std::hex << a << " and " << b;
      }
    }
  }
  // Column 7 is the gap between characters, kept by all but the line and
  // block characters, the underscore and the two inverted circles; row 7
  // below capitals and digits is the gap between lines.
  for (int code = 0; code < kFont8x8Glyphs; ++code) {
    const bool fills =
        (code >= 0xB0 && code <= 0xDF) || code == '_' || code == 0x08 || code == 0x0A;
    if (!fills) {
      EXPECT_EQ(Edge(code, kRight), 0u) << std::hex << code;
    }
    const bool tall = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    if (tall) {
      EXPECT_EQ(font[code][7], 0) << static_cast<char>(code);
    }
  }
}

}  // namespace
}  // namespace zuvuza
