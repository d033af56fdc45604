// The console: the program's text screen and keyboard, its start-up, its end
// and the error stop. Everything reaches the machine through the Platform.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_state.h"
#include "console/error.h"
#include "console/text_value.h"
#include "platform/platform.h"

namespace zuvuza {

// An argument that may be left out; nullopt is told apart from every value.
using OptionalArgument = std::optional<std::int16_t>;
inline constexpr std::nullopt_t kOmitted = std::nullopt;

class Console {
 public:
  // Start-up: Ctrl+C and Ctrl+Break made harmless, the traps installed, the
  // keyboard and display examined and recorded.
  explicit Console(Platform& platform);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // -1 keeps the current value; error 5 when the display cannot show it.
  void SetTextSize(std::int16_t columns, std::int16_t rows);
  void ClearScreen();
  // Error 5 for a bad argument; visibility and shape are recorded before
  // the row and column are checked.
  void PlaceCursor(OptionalArgument row, OptionalArgument column = kOmitted,
                   OptionalArgument visibility = kOmitted, OptionalArgument firstLine = kOmitted,
                   OptionalArgument lastLine = kOmitted);
  std::int16_t CursorRow() const;
  std::int16_t CursorColumn(std::int16_t unused = 0) const;
  void PrintText(const TextValue& text, bool lineEnd);
  // 0, 1 or 2 characters; never waits for a key not yet typed.
  TextValue PollKey();
  // Restores the display and the system and ends the run with its status.
  [[noreturn]] void EndProgram();
  // The message line for `number`, the key prompt, then EndProgram with 255.
  [[noreturn]] void ErrorStop(int number, SourceLocation where = SourceLocation::current());

  Platform& platform() const { return platform_; }
  const ConsoleState& state() const { return state_; }

 private:
  void DetectDisplayClass();
  bool Monochrome() const;
  bool SizeAllowed(int columns, int rows) const;
  std::uint8_t TextModeFor(int columns) const;
  // The BIOS sequence that sets a mode and size, then the console's record
  // of it: window, cursor at row 1 column 1, last row cleared, page 0.
  void SetModeAndSize(std::uint8_t mode, std::uint8_t columns, std::uint8_t rows);
  void DeferredSetUp();
  void LoadStandardPalette();
  // Gives the display the shape the cursor's visibility asks for, unless it
  // was the last shape given.
  void GiveShape();
  // Scrolls the text window up by `lines` in the clear attribute; 0 blanks it.
  void ScrollWindow(std::uint8_t lines);
  void ClearLastRow();
  void MoveDisplayCursor();
  void NewLine();
  void PutCharacter(std::uint8_t character);
  void ClearWindowAndHome();
  // Writes through DOS direct console output; each CR LF also moves the
  // console cursor to column 1 of the next row, never scrolling.
  void WriteDirect(std::string_view text);

  Platform& platform_;
  ConsoleState state_;
  bool savedCtrlCChecking_ = false;
  std::array<InterruptHandler, 4> savedVectors_;  // 0, 4, 23h, 24h
};

// The message of an error number; "Unprintable error" for numbers not listed.
std::string_view MessageTable(int number);

// The code address the error stop shows for a failing call: "SSSS:OOOO",
// four upper-case hexadecimal digits each, the segment folded from the
// source file's name and the offset its line, so it is the same on every run.
std::string CodeAddress(const SourceLocation& where);

// Runs one program on the platform: start-up, the program, its end or its
// error stop. Gives the exit status (0, or 255 after an error stop).
int runProgram(Platform& platform, const std::function<void(Console&)>& program);

}  // namespace zuvuza
