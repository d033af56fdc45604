// The font of a Linux virtual console. A console has no window to enlarge:
// as the VGA turned 25 rows into 50 with its 8 x 8 character set, an 8 x 8
// font turns the console's 80 x 25 into 80 x 50. The console's own font and
// Unicode map are kept when a session starts, so that they can be put back
// exactly, from a signal handler too.
#pragma once

#include <linux/kd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "terminal/vt/font_8x8.h"

namespace zuvuza {

class ConsoleFont {
 public:
  // Looks at `fd`, which must stay open while the object lives: when it is
  // a Linux virtual console in text mode, keeps its font and Unicode map.
  // Nothing of the console is changed.
  explicit ConsoleFont(int fd);
  ConsoleFont(const ConsoleFont&) = delete;
  ConsoleFont& operator=(const ConsoleFont&) = delete;

  // `fd` is a Linux virtual console (in any mode).
  bool console() const noexcept { return console_; }
  // Its font and map were read: it can be switched and put back.
  bool available() const noexcept { return !glyphs_.empty(); }
  // The rows and columns of the console with an 8 x 8 font, reckoned from
  // those it has with its own (a framebuffer console may get one more).
  int rowsWith8x8(int rows) const noexcept { return rows * static_cast<int>(height_) / 8; }
  int columnsWith8x8(int columns) const noexcept { return columns * static_cast<int>(width_) / 8; }

  // Loads `glyphs` in code page 437 order and a Unicode map that names each
  // code's character (`codePage`), so that what is written as UTF-8 finds
  // its glyph. False, and the console as it was, when it refuses (no
  // permission, a font it cannot take).
  bool switchTo8x8(const Font8x8Table& glyphs, std::span<const char32_t, 256> codePage);

  // Puts the kept font and Unicode map back when switched; true when they
  // are back (or were never changed). Async-signal-safe: ioctl() only, on
  // what was made before; errno is left as it was.
  bool restore() const noexcept;

 private:
  bool loadFont(unsigned width, unsigned height, unsigned count,
                const std::uint8_t* data) const noexcept;
  bool loadMap(const std::vector<unipair>& map) const noexcept;

  int fd_;
  bool console_ = false;
  unsigned width_ = 0;
  unsigned height_ = 0;
  unsigned count_ = 0;
  std::vector<std::uint8_t> glyphs_;  // as the kernel lays them: 32 rows a glyph
  std::vector<unipair> map_;
  std::vector<std::uint8_t> eight_;  // the 8 x 8 font so laid, once made
  std::vector<unipair> eightMap_;
  mutable std::atomic<bool> switched_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace zuvuza
