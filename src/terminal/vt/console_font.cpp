#include "terminal/vt/console_font.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace zuvuza {
namespace {

// The largest font the kernel gives: 512 glyphs of 32 x 32 pixels, each of
// its 32 rows 4 bytes.
constexpr unsigned kMostGlyphs = 512;
constexpr unsigned kMostSide = 32;

// The kernel keeps 32 rows a glyph whatever its height.
constexpr std::size_t GlyphBytes(unsigned width) {
  return std::size_t{(width + 7) / 8} * kMostSide;
}

// The Unicode map: asked first with no room, which the kernel answers with
// ENOMEM and the count; asked again should it have grown in between.
bool ReadMap(int fd, std::vector<unipair>& map) {
  unimapdesc desc{};
  if (ioctl(fd, GIO_UNIMAP, &desc) == 0) {
    map.clear();
    return true;
  }
  for (int attempt = 0; attempt < 4 && errno == ENOMEM; ++attempt) {
    map.assign(desc.entry_ct, unipair{});
    desc.entries = map.data();
    if (ioctl(fd, GIO_UNIMAP, &desc) == 0) {
      map.resize(desc.entry_ct);
      map.shrink_to_fit();
      return true;
    }
  }
  return false;
}

}  // namespace

ConsoleFont::ConsoleFont(int fd) : fd_(fd) {
  char type = 0;
  console_ = fd >= 0 && ioctl(fd, KDGKBTYPE, &type) == 0;
  int mode = 0;
  if (!console_ || ioctl(fd, KDGETMODE, &mode) != 0 || mode != KD_TEXT) return;
  std::vector<std::uint8_t> glyphs(std::size_t{kMostGlyphs} * GlyphBytes(kMostSide), 0);
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  op.width = kMostSide;
  op.height = kMostSide;
  op.charcount = kMostGlyphs;
  op.data = glyphs.data();
  if (ioctl(fd, KDFONTOP, &op) != 0 || op.width == 0 || op.width > kMostSide || op.height == 0 ||
      op.height > kMostSide || op.charcount == 0 || op.charcount > kMostGlyphs ||
      !ReadMap(fd, map_)) {
    map_ = {};
    return;
  }
  width_ = op.width;
  height_ = op.height;
  count_ = op.charcount;
  glyphs.resize(GlyphBytes(width_) * count_);
  glyphs.shrink_to_fit();
  glyphs_ = std::move(glyphs);
}

bool ConsoleFont::loadFont(unsigned width, unsigned height, unsigned count,
                           const std::uint8_t* data) const noexcept {
  console_font_op op{};
  op.op = KD_FONT_OP_SET;
  op.width = width;
  op.height = height;
  op.charcount = count;
  op.data = const_cast<std::uint8_t*>(data);  // only read by the kernel
  return ioctl(fd_, KDFONTOP, &op) == 0;
}

bool ConsoleFont::loadMap(const std::vector<unipair>& map) const noexcept {
  unimapinit init{};
  if (ioctl(fd_, PIO_UNIMAPCLR, &init) != 0) return false;
  if (map.empty()) return true;
  unimapdesc desc{};
  desc.entry_ct = static_cast<unsigned short>(map.size());
  desc.entries = const_cast<unipair*>(map.data());  // only read by the kernel
  return ioctl(fd_, PIO_UNIMAP, &desc) == 0;
}

bool ConsoleFont::switchTo8x8(const Font8x8Table& glyphs, std::span<const char32_t, 256> codePage) {
  if (!available()) return false;
  if (eight_.empty()) {
    eight_.assign(GlyphBytes(8) * kFont8x8Glyphs, 0);
    for (std::size_t code = 0; code < kFont8x8Glyphs; ++code) {
      for (std::size_t row = 0; row < kFont8x8Rows; ++row) {
        eight_[code * GlyphBytes(8) + row] = glyphs[code][row];
      }
    }
    for (std::size_t code = 0; code < codePage.size(); ++code) {
      if (codePage[code] > 0xFFFF) continue;
      eightMap_.push_back(
          unipair{static_cast<unsigned short>(codePage[code]), static_cast<unsigned short>(code)});
    }
  }
  // Marked first, so that a signal half way puts everything back.
  switched_.store(true);
  if (!loadFont(8, 8, kFont8x8Glyphs, eight_.data())) {
    switched_.store(false);
    return false;
  }
  if (!loadMap(eightMap_)) {
    restore();
    return false;
  }
  return true;
}

bool ConsoleFont::restore() const noexcept {
  if (!available() || !switched_.load()) return true;
  int saved = errno;
  bool font = loadFont(width_, height_, count_, glyphs_.data());
  bool map = loadMap(map_);
  if (font && map) switched_.store(false);
  errno = saved;
  return font && map;
}

}  // namespace zuvuza
