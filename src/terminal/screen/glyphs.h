// How each code page 437 character is shown on the terminal. Under a UTF-8
// locale (and under a C, POSIX or unusable one: modern terminals speak
// UTF-8) every code is its Unicode glyph. Under a locale that names another
// codeset, box drawing, shading and blocks go through the terminal's
// line-drawing set, every other glyph is shown as that codeset has it, or by
// a near one, or as '?'; never as a byte 80h-9Fh, which such terminals take
// for a C1 control.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zuvuza {

struct ScreenGlyph {
  // The character shown, when lineDrawing is 0.
  char32_t character = U' ';
  // The letter of the VT100 line-drawing set that shows it ('q' a
  // horizontal line, 'l' an upper left corner, ...), or 0.
  char lineDrawing = 0;
};

class ScreenGlyphs {
 public:
  // Gives the bytes of a character in the terminal's codeset; nothing when
  // the codeset has no such character.
  using Encoder = std::function<std::optional<std::string>(char32_t)>;

  // UTF-8.
  ScreenGlyphs();
  // Another codeset.
  explicit ScreenGlyphs(const Encoder& encode);

  bool utf8() const { return utf8_; }
  const ScreenGlyph& operator[](std::uint8_t code) const { return glyphs_[code]; }
  // Appends a code's glyph as text in the terminal's codeset, for output
  // outside the full screen: line drawing by its nearest ASCII character.
  void appendText(std::string& out, std::uint8_t code) const;

 private:
  bool utf8_ = true;
  std::array<ScreenGlyph, 256> glyphs_{};
  std::array<std::string, 256> text_{};  // the bytes of each code, outside the full screen
};

// Sets the character type of the C locale from the environment and gives
// the glyphs for its codeset; a C, POSIX or unusable locale is replaced by
// C.UTF-8. Made on the heap: the table is some 10 KB.
std::unique_ptr<ScreenGlyphs> GlyphsForLocale();

}  // namespace zuvuza
