#include "terminal/screen/renderer.h"

#include <cstring>
#include <utility>

#include "terminal/screen/cell_style.h"
#include "terminal/screen/size_notice.h"

namespace zuvuza {

ScreenRenderer::ScreenRenderer(TerminalStrings strings, GlyphTable glyphs, TerminalSize size)
    : strings_(std::move(strings)), glyphs_(std::move(glyphs)), size_(size) {
  // xterm's sgr0 also selects the normal character set.
  sgr0EndsLineDrawing_ =
      !strings_.exitLineDrawing.empty() &&
      strings_.exitAttributes.find(strings_.exitLineDrawing) != std::string::npos;
  for (int attribute = 0; attribute < 256; ++attribute) {
    styles_[attribute] = styleOf(static_cast<std::uint8_t>(attribute));
  }
}

void ScreenRenderer::resize(TerminalSize size) {
  if (size == size_) return;
  size_ = size;
  motions_.clear();
  shown_.clear();
}

void ScreenRenderer::repaintFromClear() {
  fresh_ = false;
  clearFirst_ = true;
  noticeShown_ = false;
  shown_.clear();
}

void ScreenRenderer::forgetCursor() {
  cursorVisibility_ = -1;
  cursorPlace_ = -2;
}

ScreenRenderer::Style ScreenRenderer::styleOf(std::uint8_t attribute) const {
  CellStyle cell = StyleOf(attribute);
  Style style;
  style.blink = cell.blink;
  int foreground = cell.foreground;
  if (cell.bright) {
    if (strings_.colours && strings_.sixteenColours) {
      foreground += 8;
    } else {
      style.bold = true;
    }
  }
  if (strings_.colours) {
    style.foreground = foreground;
    style.background = cell.background;
  } else {
    style.reverse = cell.background != 0;
  }
  return style;
}

const std::string& ScreenRenderer::colourString(bool foreground, int colour) {
  std::string& made = foreground ? foregrounds_[colour & 15] : backgrounds_[colour & 7];
  if (made.empty()) made = foreground ? strings_.foreground(colour) : strings_.background(colour);
  return made;
}

void ScreenRenderer::setLineDrawing(bool on, std::string& out) {
  if (on == lineDrawing_) return;
  out += on ? strings_.enterLineDrawing : strings_.exitLineDrawing;
  lineDrawing_ = on;
}

void ScreenRenderer::setStyle(const Style& style, std::string& out) {
  if (style == style_) return;
  // An attribute is turned off only by turning all off.
  if ((style_.bold && !style.bold) || (style_.blink && !style.blink) ||
      (style_.reverse && !style.reverse)) {
    out += strings_.exitAttributes;
    if (sgr0EndsLineDrawing_) lineDrawing_ = false;
    style_ = Style{};
  }
  if (style.bold && !style_.bold) out += strings_.bold;
  if (style.blink && !style_.blink) out += strings_.blink;
  if (style.reverse && !style_.reverse) out += strings_.reverse;
  if (style.foreground >= 0 && style.foreground != style_.foreground) {
    out += colourString(true, style.foreground);
  }
  if (style.background >= 0 && style.background != style_.background) {
    out += colourString(false, style.background);
  }
  style_ = style;
}

void ScreenRenderer::moveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  int place = row * size_.columns + column;
  auto found = motions_.find(place);
  if (found == motions_.end()) {
    found = motions_.emplace(place, strings_.cursorAddress(row, column)).first;
  }
  out += found->second;
  row_ = row;
  column_ = column;
}

bool ScreenRenderer::writable(int row, int column) const {
  // Where the bottom right cell scrolls the screen, it is left as it is.
  return !(strings_.lastCellWraps && row == size_.rows - 1 && column == size_.columns - 1);
}

void ScreenRenderer::putCell(int row, int column, std::uint8_t character, std::uint8_t attribute,
                             std::string& out) {
  if (!writable(row, column)) return;
  if (row != row_ || column != column_) moveTo(row, column, out);
  const Style& style = styles_[attribute];
  if (!(style == style_)) setStyle(style, out);
  const GlyphBytes& glyph = glyphs_[character];
  if (glyph.lineDrawing != lineDrawing_) setLineDrawing(glyph.lineDrawing, out);
  out += glyph.bytes;
  // At the last column the cursor waits to wrap: where it is then differs
  // between terminals.
  column_ = column + 1 < size_.columns ? column + 1 : -1;
}

void ScreenRenderer::putText(int row, int column, const std::string& text, std::string& out) {
  for (char c : text) {
    if (column >= size_.columns) return;
    putCell(row, column++, static_cast<std::uint8_t>(c), 0x07, out);
  }
}

void ScreenRenderer::begin(std::string& out) {
  // The attributes as the terminal's description resets them, whatever
  // was sent between two updates.
  out += strings_.exitAttributes;
  style_ = Style{};
  if (sgr0EndsLineDrawing_) lineDrawing_ = false;
  row_ = -1;
  column_ = -1;
}

void ScreenRenderer::end(std::string& out) {
  setLineDrawing(false, out);
  if (!(style_ == Style{})) out += strings_.exitAttributes;
  style_ = Style{};
}

// The hidden cursor waits at the top left: left after the last cell
// drawn, on the bottom row, it would make a terminal whose window is made
// smaller by hand scroll both its screens to keep it in view.
void ScreenRenderer::park(std::string& out) {
  moveTo(0, 0, out);
}

void ScreenRenderer::setCursor(int visibility, std::string& out) {
  if (visibility == cursorVisibility_) return;
  out += visibility != 0 ? strings_.showCursor : strings_.hideCursor;
  cursorVisibility_ = visibility;
}

void ScreenRenderer::show(const ScreenView& view, std::string& out) {
  if (size_.rows < view.rows || size_.columns < view.columns) {
    showNotice(view, out);
  } else {
    showCells(view, out);
  }
}

void ScreenRenderer::showNotice(const ScreenView& view, std::string& out) {
  if (noticeShown_) return;
  begin(out);
  setCursor(0, out);
  // Cleared in light grey on black, where the terminal clears in the colour
  // set.
  setStyle(styles_[0x07], out);
  out += strings_.clear;
  row_ = 0;
  column_ = 0;
  std::vector<std::string> lines = SizeNotice(size_, TerminalSize{view.rows, view.columns},
                                              size_.columns, size_.rows, noticePlace_);
  int count = static_cast<int>(lines.size());
  int top = size_.rows > count ? (size_.rows - count) / 2 : 0;
  for (int i = 0; i < count && top + i < size_.rows; ++i) {
    int length = static_cast<int>(lines[i].size());
    int left = size_.columns > length ? (size_.columns - length) / 2 : 0;
    putText(top + i, left, lines[i], out);
  }
  end(out);
  park(out);
  noticeShown_ = true;
  fresh_ = false;
  clearFirst_ = false;
  shown_.clear();
  cursorPlace_ = -2;
}

void ScreenRenderer::showCells(const ScreenView& view, std::string& out) {
  std::span<const std::uint8_t> cells = view.cells;
  int rows = view.rows;
  int columns = view.columns;
  // A larger terminal shows the screen in its middle, blanks around it.
  int top = (size_.rows - rows) / 2;
  int left = (size_.columns - columns) / 2;
  CursorInfo cursor = view.cursor;
  bool visible = view.cursorShown && cursor.row < rows && cursor.column < columns;
  int place = visible ? cursor.row * columns + cursor.column : -1;
  bool all = noticeShown_ || shown_.size() != cells.size();
  if (!all && place == cursorPlace_ &&
      std::memcmp(shown_.data(), cells.data(), cells.size()) == 0) {
    return;  // nothing to show anew
  }
  // Some three bytes a cell, with the motion and colour strings.
  out.reserve(out.size() + cells.size() * 2);
  begin(out);
  if (!visible) setCursor(0, out);
  // A fresh screen holds blanks, and every cell is drawn over them; only a
  // bottom right cell that cannot be written needs the clear.
  if (clearFirst_ || (fresh_ && strings_.lastCellWraps)) {
    out += strings_.clear;
    row_ = 0;
    column_ = 0;
  }
  if (all) {
    shown_.assign(cells.begin(), cells.end());
    for (int row = 0; row < size_.rows; ++row) {
      bool inside = row >= top && row < top + rows;
      for (int column = 0; column < size_.columns; ++column) {
        std::uint8_t character = ' ';
        std::uint8_t attribute = 0x07;
        if (inside && column >= left && column < left + columns) {
          std::size_t offset =
              (static_cast<std::size_t>(row - top) * columns + (column - left)) * 2;
          if (offset + 1 < cells.size()) {
            character = cells[offset];
            attribute = cells[offset + 1];
          }
        }
        putCell(row, column, character, attribute, out);
      }
    }
  } else {
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        std::size_t offset = (static_cast<std::size_t>(row) * columns + column) * 2;
        if (offset + 1 >= cells.size()) break;
        std::uint8_t character = cells[offset];
        std::uint8_t attribute = cells[offset + 1];
        if (shown_[offset] == character && shown_[offset + 1] == attribute) continue;
        putCell(top + row, left + column, character, attribute, out);
        shown_[offset] = character;
        shown_[offset + 1] = attribute;
      }
    }
  }
  end(out);
  if (visible) {
    moveTo(top + cursor.row, left + cursor.column, out);
    setCursor(1, out);
  } else {
    park(out);
  }
  cursorPlace_ = place;
  fresh_ = false;
  clearFirst_ = false;
  noticeShown_ = false;
}

}  // namespace zuvuza
