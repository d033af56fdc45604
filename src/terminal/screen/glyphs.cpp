#include "terminal/screen/glyphs.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "terminal/screen/cp437.h"

namespace zuvuza {
namespace {

// The arms of a box-drawing character: which sides its lines reach.
enum Arms : unsigned { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// The arms of each code page 437 box-drawing character, B3h to DAh, single
// and double lines alike.
constexpr unsigned kBoxArms[0xDA - 0xB3 + 1] = {
    kUp | kDown,                   // B3 │
    kUp | kDown | kLeft,           // B4 ┤
    kUp | kDown | kLeft,           // B5 ╡
    kUp | kDown | kLeft,           // B6 ╢
    kDown | kLeft,                 // B7 ╖
    kDown | kLeft,                 // B8 ╕
    kUp | kDown | kLeft,           // B9 ╣
    kUp | kDown,                   // BA ║
    kDown | kLeft,                 // BB ╗
    kUp | kLeft,                   // BC ╝
    kUp | kLeft,                   // BD ╜
    kUp | kLeft,                   // BE ╛
    kDown | kLeft,                 // BF ┐
    kUp | kRight,                  // C0 └
    kUp | kLeft | kRight,          // C1 ┴
    kDown | kLeft | kRight,        // C2 ┬
    kUp | kDown | kRight,          // C3 ├
    kLeft | kRight,                // C4 ─
    kUp | kDown | kLeft | kRight,  // C5 ┼
    kUp | kDown | kRight,          // C6 ╞
    kUp | kDown | kRight,          // C7 ╟
    kUp | kRight,                  // C8 ╚
    kDown | kRight,                // C9 ╔
    kUp | kLeft | kRight,          // CA ╩
    kDown | kLeft | kRight,        // CB ╦
    kUp | kDown | kRight,          // CC ╠
    kLeft | kRight,                // CD ═
    kUp | kDown | kLeft | kRight,  // CE ╬
    kUp | kLeft | kRight,          // CF ╧
    kUp | kLeft | kRight,          // D0 ╨
    kDown | kLeft | kRight,        // D1 ╤
    kDown | kLeft | kRight,        // D2 ╥
    kUp | kRight,                  // D3 ╙
    kUp | kRight,                  // D4 ╘
    kDown | kRight,                // D5 ╒
    kDown | kRight,                // D6 ╓
    kUp | kDown | kLeft | kRight,  // D7 ╫
    kUp | kDown | kLeft | kRight,  // D8 ╪
    kUp | kLeft,                   // D9 ┘
    kDown | kRight,                // DA ┌
};

// The line-drawing letter of a shape.
char LineLetter(unsigned arms) {
  switch (arms) {
    case kUp | kDown:
      return 'x';
    case kLeft | kRight:
      return 'q';
    case kDown | kRight:
      return 'l';
    case kDown | kLeft:
      return 'k';
    case kUp | kRight:
      return 'm';
    case kUp | kLeft:
      return 'j';
    case kUp | kDown | kRight:
      return 't';
    case kUp | kDown | kLeft:
      return 'u';
    case kDown | kLeft | kRight:
      return 'w';
    case kUp | kLeft | kRight:
      return 'v';
    default:
      return 'n';
  }
}

// Line drawing that the terminal must show for box drawing, shading and
// blocks, whatever its codeset has; 0 for other codes.
char RequiredLineDrawing(std::uint8_t code) {
  if (code >= 0xB3 && code <= 0xDA) return LineLetter(kBoxArms[code - 0xB3]);
  if (code >= 0xB0 && code <= 0xB2) return 'a';  // ░▒▓: the checker board
  if (code >= 0xDB && code <= 0xDF) return '0';  // █▄▌▐▀: the solid block
  if (code == 0xFE) return '0';                  // ■
  return 0;
}

// Line drawing for a glyph the codeset lacks, where the set has its like.
char NearLineDrawing(std::uint8_t code) {
  switch (code) {
    case 0x04:  // ♦
      return '`';
    case 0x07:  // •
    case 0xF9:  // ∙
    case 0xFA:  // ·
      return '~';
    case 0x18:  // ↑
    case 0x1E:  // ▲
      return '-';
    case 0x19:  // ↓
    case 0x1F:  // ▼
      return '.';
    case 0x1A:  // →
    case 0x10:  // ►
      return '+';
    case 0x1B:  // ←
    case 0x11:  // ◄
      return ',';
    case 0xE3:  // π
      return '{';
    case 0xF1:  // ±
      return 'g';
    case 0xF2:  // ≥
      return 'z';
    case 0xF3:  // ≤
      return 'y';
    case 0xF8:  // °
      return 'f';
    case 0x9C:  // £
      return '}';
    default:
      return 0;
  }
}

// An ASCII character near a glyph, where there is one.
char NearAscii(std::uint8_t code) {
  switch (code) {
    case 0x13:  // ‼
      return '!';
    case 0x16:  // ▬
      return '-';
    case 0x09:  // ○
    case 0x0A:  // ◙
    case 0x08:  // ◘
      return 'o';
    case 0x9F:  // ƒ
      return 'f';
    case 0xE0:  // α
      return 'a';
    case 0xF0:  // ≡
      return '=';
    case 0xF7:  // ≈
      return '~';
    case 0xFC:  // ⁿ
      return 'n';
    case 0xFF:  // no-break space
      return ' ';
    default:
      return 0;
  }
}

// The ASCII stand-in of a line-drawing letter, for text outside the full
// screen.
char AsciiOfLine(char letter) {
  switch (letter) {
    case 'x':
      return '|';
    case 'q':
      return '-';
    case 'a':
    case '0':
      return '#';
    default:
      return '+';
  }
}

bool HasC1Byte(const std::string& bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte <= 0x9F) return true;
  }
  return false;
}

}  // namespace

ScreenGlyphs::ScreenGlyphs() {
  for (int code = 0; code < 256; ++code) {
    glyphs_[code].character = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    text_[code] = Cp437ToUtf8(static_cast<std::uint8_t>(code));
  }
}

ScreenGlyphs::ScreenGlyphs(const Encoder& encode) : utf8_(false) {
  for (int value = 0; value < 256; ++value) {
    auto code = static_cast<std::uint8_t>(value);
    ScreenGlyph& glyph = glyphs_[code];
    char32_t unicode = Cp437ToUnicode(code);
    std::optional<std::string> bytes;
    char line = RequiredLineDrawing(code);
    if (line == 0) {
      bytes = encode(unicode);
      if (bytes && (bytes->empty() || HasC1Byte(*bytes))) bytes.reset();
    }
    if (bytes) {
      glyph.character = unicode;
      text_[code] = *bytes;
      continue;
    }
    if (line == 0) line = NearLineDrawing(code);
    if (line != 0) {
      glyph.lineDrawing = line;
      text_[code] = std::string(1, AsciiOfLine(line));
      continue;
    }
    char ascii = NearAscii(code);
    glyph.character = static_cast<char32_t>(ascii != 0 ? ascii : '?');
    text_[code] = std::string(1, static_cast<char>(glyph.character));
  }
}

void ScreenGlyphs::appendText(std::string& out, std::uint8_t code) const {
  out += text_[code];
}

std::unique_ptr<ScreenGlyphs> GlyphsForLocale() {
  const char* name = std::setlocale(LC_CTYPE, "");
  bool plain = name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
  if (!plain && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
    return std::make_unique<ScreenGlyphs>();
  if (plain) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
    return std::make_unique<ScreenGlyphs>();
  }
  return std::make_unique<ScreenGlyphs>([](char32_t character) -> std::optional<std::string> {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
    if (n == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(bytes, n);
  });
}

}  // namespace zuvuza
