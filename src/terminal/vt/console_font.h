// The font of a Linux virtual console. A console has no window to enlarge:
// as the VGA turned 25 rows into 50 with its 8 x 8 character set, an 8 x 8
// font turns the console's 80 x 25 into 80 x 50. The console's own font and
// Unicode map are kept before each switch, so that they can be put back
// exactly, from a signal handler too, and through the console's path where
// a hang-up has taken the descriptor away.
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
  // a Linux virtual console in text mode, keeps its font and Unicode map
  // and its path. Nothing of the console is changed.
  explicit ConsoleFont(int fd);
  ConsoleFont(const ConsoleFont&) = delete;
  ConsoleFont& operator=(const ConsoleFont&) = delete;

  // `fd` is a Linux virtual console (in any mode).
  bool console() const noexcept { return console_; }
  // Its font and map were read: it can be switched and put back.
  bool available() const noexcept { return !glyphs_.empty(); }
  // The most rows and columns the console can have with an 8 x 8 font,
  // reckoned from those it has with its own: its pixels may reach up to one
  // cell beyond them (the VGA's 400 lines hold 28 rows of 14 and 50 of 8).
  // What it really has is known only once the font is loaded.
  int mostRowsWith8x8(int rows) const noexcept { return MostWith8(rows, height_); }
  int mostColumnsWith8x8(int columns) const noexcept { return MostWith8(columns, width_); }
  // The font is no taller than 8 pixels: a smaller font is no help.
  bool smallest() const noexcept { return available() && height_ <= 8; }

  // Reads the console's font and map again, where they are not switched:
  // the user may have loaded another while the program was stopped, or
  // another program may have put its own back. False when they cannot be
  // read; the last ones read are kept then.
  bool keepAnew();
  // Loads `glyphs` in code page 437 order and a Unicode map that names each
  // code's character (`codePage`), so that what is written as UTF-8 finds
  // its glyph. False, and the console as it was, when it refuses (no
  // permission, a font it cannot take).
  bool switchTo8x8(const Font8x8Table& glyphs, std::span<const char32_t, 256> codePage);

  // Puts the kept font and Unicode map back when switched; true when they
  // are back (or were never changed). Where the descriptor has been hung
  // up, the console is opened again by its path for it. Async-signal-safe:
  // ioctl(), open() and close() only, on what was made before; errno is
  // left as it was.
  bool restore() const noexcept;

 private:
  static int MostWith8(int cells, unsigned pixels) noexcept {
    return ((cells + 1) * static_cast<int>(pixels) - 1) / 8;
  }
  bool read(int fd);
  bool put(int fd) const noexcept;
  static bool LoadFont(int fd, unsigned width, unsigned height, unsigned count,
                       const std::uint8_t* data) noexcept;
  static bool LoadMap(int fd, const std::vector<unipair>& map) noexcept;

  int fd_;
  char path_[32] = {};  // the console's own path ("/dev/tty3"); empty when unknown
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
