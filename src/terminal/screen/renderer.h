// The full screen's update, written by hand: the cells of the shown page
// against what the terminal shows, only the changed ones sent, with motion,
// colour and attribute strings from the terminal's description (each made
// once per value) and glyph bytes from a table made once for the locale.
// A general screen update would compare whole screens, encode every
// character and compute a motion string per run; this screen is fixed in
// size and its changes already known, so none of that buys anything.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/devices.h"
#include "terminal/screen/size.h"
#include "terminal/screen/size_notice.h"

namespace zuvuza {

// What the renderer needs of the terminal's description: string
// capabilities with their padding done (empty where the terminal has none)
// and the parameterised ones as functions, so that tests can give their own.
struct TerminalStrings {
  std::function<std::string(int row, int column)> cursorAddress;  // cup
  std::function<std::string(int colour)> foreground;              // setaf, ANSI numbers
  std::function<std::string(int colour)> background;              // setab, ANSI numbers
  bool colours = false;         // eight colours at least, foreground and background
  bool sixteenColours = false;  // bright foregrounds as colours 8-15, else bold
  bool lastCellWraps = false;   // writing the bottom right cell scrolls (am without xenl)
  std::string exitAttributes;   // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string enterLineDrawing;  // smacs
  std::string exitLineDrawing;   // rmacs
  std::string clear;
  std::string hideCursor;  // civis
  std::string showCursor;  // cnorm
};

// The bytes of a code page 437 character on the terminal.
struct GlyphBytes {
  std::string bytes;
  bool lineDrawing = false;  // sent in the terminal's line-drawing set
};
using GlyphTable = std::array<GlyphBytes, 256>;

class ScreenRenderer {
 public:
  ScreenRenderer(TerminalStrings strings, GlyphTable glyphs, TerminalSize size);

  // The terminal has a new size: nothing on it is known.
  void resize(TerminalSize size);
  // The next show clears the terminal and draws every cell anew.
  void repaintFromClear();
  // The cursor's state on the terminal is not known.
  void forgetCursor();
  // Where the size notice is shown (a window by default).
  void noticeFor(NoticePlace place) {
    if (place == noticePlace_) return;
    noticePlace_ = place;
    noticeShown_ = false;  // a notice shown is shown anew
  }
  // Appends to `out` what shows `view` centred on the terminal, or a notice
  // when the terminal is smaller than the view: only what changed since the
  // last show. Nothing when nothing changed.
  void show(const ScreenView& view, std::string& out);

 private:
  struct Style {
    int foreground = -1;  // as sent; -1 the terminal's default
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
  };
  Style styleOf(std::uint8_t attribute) const;
  void begin(std::string& out);
  void end(std::string& out);
  void moveTo(int row, int column, std::string& out);
  void setStyle(const Style& style, std::string& out);
  void setLineDrawing(bool on, std::string& out);
  void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute,
               std::string& out);
  void putText(int row, int column, const std::string& text, std::string& out);
  bool writable(int row, int column) const;
  void showNotice(const ScreenView& view, std::string& out);
  void showCells(const ScreenView& view, std::string& out);
  void setCursor(int visibility, std::string& out);
  void park(std::string& out);
  const std::string& colourString(bool foreground, int colour);

  TerminalStrings strings_;
  GlyphTable glyphs_;
  TerminalSize size_;
  bool sgr0EndsLineDrawing_ = false;
  std::array<Style, 256> styles_{};            // of each attribute byte
  std::array<std::string, 16> foregrounds_{};  // made when first used
  std::array<std::string, 8> backgrounds_{};
  std::unordered_map<int, std::string> motions_;  // row * columns + column: cup
  // The state of the terminal while an update is written.
  Style style_;
  bool lineDrawing_ = false;
  int row_ = -1;  // the cursor; -1 not known
  int column_ = -1;
  // Between updates.
  bool fresh_ = true;        // nothing drawn yet on a fresh screen
  bool clearFirst_ = false;  // the next show begins with a clear
  bool noticeShown_ = false;
  NoticePlace noticePlace_ = NoticePlace::kWindow;
  int cursorVisibility_ = -1;        // as last sent; -1 not known
  int cursorPlace_ = -2;             // row * columns + column of the cursor shown, -1 hidden
  std::vector<std::uint8_t> shown_;  // the cells as drawn; empty: draw all
};

}  // namespace zuvuza
