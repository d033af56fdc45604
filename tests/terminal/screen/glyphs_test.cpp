#include "terminal/screen/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/screen/cp437.h"

namespace zuvuza {
namespace {

// ISO 8859-1: every code point below U+0100 is its own byte.
std::optional<std::string> Latin1(char32_t c) {
  if (c >= 0x100) return std::nullopt;
  return std::string(1, static_cast<char>(c));
}

TEST(ScreenGlyphs, Utf8ShowsEveryCodeAsItsGlyph) {
  ScreenGlyphs glyphs;
  EXPECT_TRUE(glyphs.utf8());
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(glyphs[c].lineDrawing, 0) << code;
    EXPECT_EQ(glyphs[c].character, Cp437ToUnicode(c)) << code;
    std::string text;
    glyphs.appendText(text, c);
    EXPECT_EQ(text, Cp437ToUtf8(c)) << code;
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

TEST(ScreenGlyphs, BoxDrawingThroughTheLineDrawingSet) {
  ScreenGlyphs glyphs(Latin1);
  struct Case {
    std::uint8_t code;
    char letter;
  };
  // The frames of the sheet (double lines) and their single kin alike.
  const Case cases[] = {
      {0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'},
      {0xCC, 't'}, {0xB9, 'u'}, {0xCB, 'w'}, {0xCA, 'v'}, {0xCE, 'n'}, {0xDA, 'l'},
      {0xC4, 'q'}, {0xB3, 'x'}, {0xC5, 'n'}, {0xB1, 'a'}, {0xDB, '0'}, {0xF1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(glyphs[c.code].lineDrawing, c.letter) << int{c.code};
  std::string text;
  glyphs.appendText(text, 0xC9);
  glyphs.appendText(text, 0xCD);
  glyphs.appendText(text, 0xBA);
  EXPECT_EQ(text, "+-|");  // outside the full screen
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
