#include "terminal/vt/console_font.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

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

// The console's own device: TIOCGDEV names it even where the descriptor
// was opened as /dev/tty or /dev/tty0.
void ConsolePath(int fd, char (&path)[32]) {
  unsigned device = 0;
  if (ioctl(fd, TIOCGDEV, &device) != 0) return;
  unsigned major = (device >> 8) & 0xFFF;
  unsigned minor = (device & 0xFF) | ((device >> 12) & 0xFFF00);
  if (major != 4 || minor < 1 || minor > 63) return;
  std::snprintf(path, sizeof path, "/dev/tty%u", minor);
}

}  // namespace

ConsoleFont::ConsoleFont(int fd) : fd_(fd) {
  char type = 0;
  console_ = fd >= 0 && ioctl(fd, KDGKBTYPE, &type) == 0;
  if (!console_) return;
  ConsolePath(fd, path_);
  read(fd);
}

bool ConsoleFont::read(int fd) {
  int mode = 0;
  if (ioctl(fd, KDGETMODE, &mode) != 0 || mode != KD_TEXT) return false;
  std::vector<std::uint8_t> glyphs(std::size_t{kMostGlyphs} * GlyphBytes(kMostSide), 0);
  std::vector<unipair> map;
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  op.width = kMostSide;
  op.height = kMostSide;
  op.charcount = kMostGlyphs;
  op.data = glyphs.data();
  if (ioctl(fd, KDFONTOP, &op) != 0 || op.width == 0 || op.width > kMostSide || op.height == 0 ||
      op.height > kMostSide || op.charcount == 0 || op.charcount > kMostGlyphs ||
      !ReadMap(fd, map)) {
    return false;
  }
  glyphs.resize(GlyphBytes(op.width) * op.charcount);
  glyphs.shrink_to_fit();
  width_ = op.width;
  height_ = op.height;
  count_ = op.charcount;
  glyphs_ = std::move(glyphs);
  map_ = std::move(map);
  return true;
}

bool ConsoleFont::keepAnew() {
  if (!console_) return false;
  if (switched_.load()) return available();
  try {
    return read(fd_);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ConsoleFont::LoadFont(int fd, unsigned width, unsigned height, unsigned count,
                           const std::uint8_t* data) noexcept {
  console_font_op op{};
  op.op = KD_FONT_OP_SET;
  op.width = width;
  op.height = height;
  op.charcount = count;
  op.data = const_cast<std::uint8_t*>(data);  // only read by the kernel
  return ioctl(fd, KDFONTOP, &op) == 0;
}

bool ConsoleFont::LoadMap(int fd, const std::vector<unipair>& map) noexcept {
  unimapinit init{};
  if (ioctl(fd, PIO_UNIMAPCLR, &init) != 0) return false;
  if (map.empty()) return true;
  unimapdesc desc{};
  desc.entry_ct = static_cast<unsigned short>(map.size());
  desc.entries = const_cast<unipair*>(map.data());  // only read by the kernel
  return ioctl(fd, PIO_UNIMAP, &desc) == 0;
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
  if (!LoadFont(fd_, 8, 8, kFont8x8Glyphs, eight_.data())) {
    switched_.store(false);
    return false;
  }
  if (!LoadMap(fd_, eightMap_)) {
    restore();
    return false;
  }
  return true;
}

// The map first: the font's new height resizes the console, which tells
// the programs on the consoles that share the font (and, on the VGA, its
// map) of the change, and one of them may read both at once.
bool ConsoleFont::put(int fd) const noexcept {
  bool map = LoadMap(fd, map_);
  bool font = LoadFont(fd, width_, height_, count_, glyphs_.data());
  return font && map;
}

bool ConsoleFont::restore() const noexcept {
  if (!switched_.load() || !available()) return true;
  int saved = errno;
  bool back = put(fd_);
  // A hung-up descriptor answers EIO to everything; the console itself is
  // still there under its path.
  if (!back && errno == EIO && path_[0] != '\0') {
    int fd = open(path_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      back = put(fd);
      close(fd);
    }
  }
  if (back) switched_.store(false);
  errno = saved;
  return back;
}

}  // namespace zuvuza
