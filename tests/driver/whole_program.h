// Runs whole programs in-process on an EmulatedPc and compares the screens
// they leave with golden files under tests/golden/.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/emulated_pc.h"

namespace zuvuza::testing {

// A screen as text: one line per row of characters (code page 437 shown as
// UTF-8), then one line per row of attributes, two hex digits a cell, then
// the cursor.
std::string ScreenImage(const EmulatedPc& pc);

struct WholeRun {
  int status = -1;
  // The screen when the program first looked at the keyboard or read its
  // standard input, if it did.
  std::optional<std::string> waiting;
  std::string final;   // the screen after the run
  std::string output;  // bytes written to the redirected standard output
};

// Runs the year sheet program on a PC set up by `config`, typing its keys.
// `before` may prepare the PC (for instance put text on its start screen).
WholeRun RunYearSheet(const PcConfig& config, void (*before)(EmulatedPc&) = nullptr);

// The cells of a screen image: the character of each (as UTF-8) and its
// attribute, row by row from row 1, column by column from column 1.
struct ScreenCells {
  std::vector<std::vector<std::string>> characters;
  std::vector<std::vector<int>> attributes;
};
ScreenCells CellsOf(const std::string& image);

// The text of tests/golden/<name>.txt, if there is such a file.
std::optional<std::string> GoldenText(const std::string& name);

// Compares a screen image with tests/golden/<name>.txt and reports every
// cell that differs. With ZUVUZA_UPDATE_GOLDEN=1 in the environment a golden
// file that differs is written anew, and the test still fails: the new file
// is a change to review.
void ExpectGolden(const std::string& image, const std::string& name);

}  // namespace zuvuza::testing
