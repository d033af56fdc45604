/*
 * Checks the conversions between code page 437 bytes, Unicode and UTF-8 on sample glyphs, in two
 * sweeps over the codes, and on a whole text.
 */
#include "terminal/screen/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zuvuza {
namespace {

TEST(Cp437, GlyphsOfEachRange) {
  struct Case {
    std::uint8_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x0D, "♪"}, {0x1A, "→"},
      {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"},
      {0x80, "Ç"}, {0x82, "é"}, {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"},
      {0xDA, "┌"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.code), c.utf8) << "code " << int{c.code};
  }
}

// A terminal acts on C0, DEL and C1 characters instead of drawing them, so 0Dh, for one, must give
// ♪ and not a carriage return.
TEST(Cp437, NoCodeBecomesAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0))
        << "code " << code << " gives U+" << std::hex << static_cast<unsigned>(glyph);
  }
}

TEST(Cp437, EveryCodeButTheBlankComesBack) {
  // Starts at 1 because 00h and 20h both give U+0020, which comes back as 20h.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code)
        << "code " << code;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign is not in the set
  EXPECT_EQ(UnicodeToCp437(U'\r'), std::nullopt);
}

TEST(Cp437, TextBecomesUtf8) {
  const std::vector<std::uint8_t> text = {'D', 0x82, 'c', 0x00, 0xC4, 0x01};
  EXPECT_EQ(Cp437ToUtf8(text), "Déc ─☺");
  std::string four;
  // The set's glyphs take at most three bytes, so the four-byte form needs a character from
  // outside it.
  AppendUtf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace zuvuza
