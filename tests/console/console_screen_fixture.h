// Helpers for console tests on an emulated PC: screen rows as text.
#pragma once

#include <string>

#include "console/platform/emulated_pc.h"

namespace zuvuza::testing {

// The characters of a 1-based row of page 0.
inline std::string RowText(const EmulatedPc& pc, int row) {
  std::string text;
  for (int column = 0; column < pc.columns(); ++column)
    text += static_cast<char>(pc.character(row - 1, column));
  return text;
}

// The row's text without its trailing blanks.
inline std::string RowTrimmed(const EmulatedPc& pc, int row) {
  std::string text = RowText(pc, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

inline bool RowBlank07(const EmulatedPc& pc, int row) {
  for (int column = 0; column < pc.columns(); ++column)
    if (pc.character(row - 1, column) != ' ' || pc.attribute(row - 1, column) != 0x07) return false;
  return true;
}

// Fills a 1-based row of page 0 with one character, attribute 02h.
inline void FillRow(EmulatedPc& pc, int row, char character) {
  CursorInfo saved = pc.cursorPosition(0);
  pc.setCursorPosition(0, static_cast<std::uint8_t>(row - 1), 0);
  pc.writeCharacters(0, static_cast<std::uint8_t>(character), 0x02, pc.columns());
  pc.setCursorPosition(0, saved.row, saved.column);
}

}  // namespace zuvuza::testing
