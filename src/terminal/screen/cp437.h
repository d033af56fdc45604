// Code page 437, the PC's character set, as Unicode: what every screen cell
// and every console byte means when it is shown on a terminal or written to
// a text file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zuvuza {

// The glyph of a code: 00h is a blank, 01h-1Fh and 7Fh are the PC's symbols
// (never control characters), 20h-7Eh are ASCII, 80h-FFh the PC's letters,
// box drawing and mathematical signs (FFh a no-break space).
char32_t Cp437ToUnicode(std::uint8_t code);
// The glyphs of all 256 codes, in code order.
std::span<const char32_t, 256> Cp437Characters();

// The code of a Unicode character in code page 437; nothing when it has none.
// U+0020 gives 20h (not 00h), control characters below U+0020 give nothing.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// Appends the UTF-8 encoding of a character (U+0000 to U+10FFFF).
void AppendUtf8(std::string& out, char32_t character);

// The glyphs of the codes as UTF-8.
std::string Cp437ToUtf8(std::uint8_t code);
std::string Cp437ToUtf8(std::span<const std::uint8_t> codes);

}  // namespace zuvuza
