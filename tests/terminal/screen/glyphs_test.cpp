#include "terminal/screen/glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace zuvuza {
namespace {

// ISO 8859-1: every code point below U+0100 is its own byte.
std::optional<std::string> Latin1(char32_t c) {
  if (c >= 0x100) return std::nullopt;
  return std::string(1, static_cast<char>(c));
}

// Code page 437 as its chart has it, sixteen codes a row; 00h shows as a
// blank, FFh is the no-break space.
const char* const kChart[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 00h
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 10h
    " !\"#$%&'()*+,-./",      // 20h
    "0123456789:;<=>?",       // 30h
    "@ABCDEFGHIJKLMNO",       // 40h
    "PQRSTUVWXYZ[\\]^_",      // 50h
    "`abcdefghijklmno",       // 60h
    "pqrstuvwxyz{|}~⌂",       // 70h
    "ÇüéâäàåçêëèïîìÄÅ",       // 80h
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 90h
    "áíóúñÑªº¿⌐¬½¼¡«»",       // A0h
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // B0h
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // C0h
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // D0h
    "αßΓπΣσµτΦΘΩδ∞φε∩",       // E0h
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // F0h
};

// The characters of a UTF-8 text (the test's own decoder, for valid text).
std::u32string Characters(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += c;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

TEST(ScreenGlyphs, Utf8ShowsEveryCodeAsTheChartHasIt) {
  ScreenGlyphs glyphs;
  EXPECT_TRUE(glyphs.utf8());
  for (int row = 0; row < 16; ++row) {
    std::u32string want = Characters(kChart[row]);
    ASSERT_EQ(want.size(), 16U) << "chart row " << row;
    std::string text;
    for (int column = 0; column < 16; ++column) {
      auto code = static_cast<std::uint8_t>(row * 16 + column);
      EXPECT_EQ(glyphs[code].lineDrawing, 0) << "code " << int{code};
      EXPECT_EQ(glyphs[code].character, want[column])
          << "code " << int{code} << " gives U+" << std::hex
          << static_cast<unsigned>(glyphs[code].character);
      glyphs.appendText(text, code);
    }
    EXPECT_EQ(text, kChart[row]) << "the text of the row from " << row * 16;
  }
}

TEST(ScreenGlyphs, AnotherCodesetNeverGetsAC1Byte) {
  ScreenGlyphs glyphs(Latin1);
  EXPECT_FALSE(glyphs.utf8());
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    std::string text;
    glyphs.appendText(text, c);
    ASSERT_FALSE(text.empty()) << code;
    for (char byte : text) {
      auto b = static_cast<unsigned char>(byte);
      EXPECT_FALSE(b >= 0x80 && b <= 0x9F) << "code " << code;
    }
    if (glyphs[c].lineDrawing == 0) {
      auto shown = glyphs[c].character;
      EXPECT_TRUE(shown < 0x80 || (shown >= 0xA0 && shown < 0x100)) << "code " << code;
    }
  }
}

// ASCII alone, as the C locale's codeset has it.
std::optional<std::string> Ascii(char32_t c) {
  if (c >= 0x80) return std::nullopt;
  return std::string(1, static_cast<char>(c));
}

// The VT100 line-drawing letter of each box-drawing code, B3h to DAh, by the
// corner, tee or line it is (single and double lines alike): j ┘, k ┐, l ┌,
// m └, n ┼, q ─, t ├, u ┤, v ┴, w ┬, x │.
constexpr char kBoxRow[] = "│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌";
constexpr char kBoxLetters[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";

TEST(ScreenGlyphs, BoxDrawingThroughTheLineDrawingSet) {
  static_assert(sizeof kBoxLetters - 1 == 0xDA - 0xB3 + 1);
  for (const auto& encode : {ScreenGlyphs::Encoder(Latin1), ScreenGlyphs::Encoder(Ascii)}) {
    ScreenGlyphs glyphs(encode);
    std::u32string shapes = Characters(kBoxRow);
    ASSERT_EQ(shapes.size(), sizeof kBoxLetters - 1);
    for (int code = 0xB3; code <= 0xDA; ++code) {
      char letter = kBoxLetters[code - 0xB3];
      EXPECT_EQ(glyphs[static_cast<std::uint8_t>(code)].lineDrawing, letter)
          << "code " << std::hex << code << " (U+" << static_cast<unsigned>(shapes[code - 0xB3])
          << ")";
      // Outside the full screen: | for a vertical line, - for a horizontal
      // one, + for the rest.
      std::string text;
      glyphs.appendText(text, static_cast<std::uint8_t>(code));
      EXPECT_EQ(text, letter == 'x'   ? "|"
                      : letter == 'q' ? "-"
                                      : "+")
          << "code " << std::hex << code;
    }
    // Shades as the checker board, blocks as the solid block.
    for (int code : {0xB0, 0xB1, 0xB2}) {
      EXPECT_EQ(glyphs[static_cast<std::uint8_t>(code)].lineDrawing, 'a') << std::hex << code;
    }
    for (int code : {0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}) {
      EXPECT_EQ(glyphs[static_cast<std::uint8_t>(code)].lineDrawing, '0') << std::hex << code;
    }
    std::string text;
    glyphs.appendText(text, 0xC9);
    glyphs.appendText(text, 0xCD);
    glyphs.appendText(text, 0xBA);
    glyphs.appendText(text, 0xB1);
    glyphs.appendText(text, 0xDB);
    EXPECT_EQ(text, "+-|##");  // outside the full screen
  }
}

// In a codeset of ASCII alone, every code is its own character, a line
// drawing, a near character, or '?'.
TEST(ScreenGlyphs, NearCharactersWhereTheCodesetLacksTheGlyph) {
  ScreenGlyphs glyphs(Ascii);
  struct Near {
    std::uint8_t code;
    char lineDrawing;  // the VT100 line-drawing letter that shows it, or 0
    char ascii;        // else the ASCII character near it
  };
  const Near kNear[] = {
      // The line-drawing set's own symbols: ` diamond, ~ bullet, - . + ,
      // the arrows up, down, right and left, { pi, g plus or minus, z y
      // greater and less than or equal, f degree, } pound.
      {0x04, '`', 0},  // ♦
      {0x07, '~', 0},  // •
      {0xF9, '~', 0},  // ∙
      {0xFA, '~', 0},  // ·
      {0x18, '-', 0},  // ↑
      {0x1E, '-', 0},  // ▲
      {0x19, '.', 0},  // ↓
      {0x1F, '.', 0},  // ▼
      {0x1A, '+', 0},  // →
      {0x10, '+', 0},  // ►
      {0x1B, ',', 0},  // ←
      {0x11, ',', 0},  // ◄
      {0xE3, '{', 0},  // π
      {0xF1, 'g', 0},  // ±
      {0xF2, 'z', 0},  // ≥
      {0xF3, 'y', 0},  // ≤
      {0xF8, 'f', 0},  // °
      {0x9C, '}', 0},  // £
      // ASCII look-alikes.
      {0x13, 0, '!'},  // ‼
      {0x16, 0, '-'},  // ▬
      {0x08, 0, 'o'},  // ◘
      {0x09, 0, 'o'},  // ○
      {0x0A, 0, 'o'},  // ◙
      {0x9F, 0, 'f'},  // ƒ
      {0xE0, 0, 'a'},  // α
      {0xF0, 0, '='},  // ≡
      {0xF7, 0, '~'},  // ≈
      {0xFC, 0, 'n'},  // ⁿ
      {0xFF, 0, ' '},  // no-break space
  };
  std::array<const Near*, 256> near{};
  for (const Near& n : kNear) near[n.code] = &n;
  for (int value = 0; value < 256; ++value) {
    auto code = static_cast<std::uint8_t>(value);
    bool line = (code >= 0xB0 && code <= 0xDF) || code == 0xFE;
    if (line) continue;  // the case above
    SCOPED_TRACE(testing::Message() << "code " << std::hex << value);
    char letter = near[code] != nullptr ? near[code]->lineDrawing : 0;
    char32_t shown = near[code] != nullptr && letter == 0 ? near[code]->ascii
                     : code == 0x00                       ? U' '
                     : code >= 0x20 && code < 0x7F        ? code
                                                          : U'?';
    EXPECT_EQ(glyphs[code].lineDrawing, letter);
    if (letter == 0) {
      EXPECT_EQ(glyphs[code].character, shown);
    }
  }
}

TEST(ScreenGlyphs, OtherGlyphsAsTheCodesetHasThemOrNear) {
  ScreenGlyphs glyphs(Latin1);
  struct Case {
    std::uint8_t code;
    char32_t shown;
  };
  const Case cases[] = {
      {'A', U'A'},  {0x82, U'\u00E9'}, {0xE1, U'\u00DF'}, {0xF1, U'\u00B1'}, {0xF0, U'='},
      {0x01, U'?'}, {0x7F, U'?'},      {0x00, U' '},      {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyphs[c.code].lineDrawing, 0) << int{c.code};
    EXPECT_EQ(glyphs[c.code].character, c.shown) << int{c.code};
  }
  EXPECT_EQ(glyphs[0xE3].lineDrawing, '{');  // π, which Latin-1 lacks
}

TEST(ScreenGlyphs, ACharacterTheCodesetWritesWithAC1ByteIsNotUsed) {
  // A codeset that would write é as 82h, as code page 850 does.
  ScreenGlyphs glyphs([](char32_t c) -> std::optional<std::string> {
    if (c == U'\u00E9') return std::string("\x82");
    return Latin1(c);
  });
  EXPECT_EQ(glyphs[0x82].character, U'?');
}

}  // namespace
}  // namespace zuvuza
