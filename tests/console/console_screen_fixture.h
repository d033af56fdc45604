// Helpers for console tests on an emulated PC: screen rows as text.
#pragma once

#include <string>
#include <string_view>

#include "pc/emulated_pc.h"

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

namespace zuvuza::testing {

// Whether `text` is "SSSS:OOOO", upper-case hexadecimal digits.
inline bool IsCodeAddress(std::string_view text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i != 4 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Whether `line` is the error stop's message line for `message`.
inline bool IsErrorLine(std::string_view line, std::string_view message) {
  std::string head = std::string(message) + " in module ZUVUZA   at address ";
  return line.size() == head.size() + 9 && line.substr(0, head.size()) == head &&
         IsCodeAddress(line.substr(head.size()));
}

}  // namespace zuvuza::testing
