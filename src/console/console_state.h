// The console's single record.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/display.h"

namespace zuvuza {

struct CursorShape {
  std::uint8_t firstLine = 7;
  std::uint8_t lastLine = 7;
  bool operator==(const CursorShape&) const = default;
};

// The shape that tells the display to show no cursor (bit 5 of the first line).
inline constexpr CursorShape kHiddenShape{0x27, 0x07};

struct StartUpRecord {
  std::uint8_t mode = 3;
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t activePage = 0;
  CursorShape shape{6, 7};
};

struct ConsoleState {
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t windowTop = 1;
  std::uint8_t windowBottom = 24;
  std::uint8_t cursorRow = 1;     // 1-based
  std::uint8_t cursorColumn = 1;  // columns + 1 while a wrap is pending
  bool cursorVisible = false;
  CursorShape normalShape;
  std::optional<CursorShape> shapeGiven;
  std::uint8_t printAttribute = 0x07;
  std::uint8_t clearAttribute = 0x07;
  std::uint8_t activePage = 0;
  std::uint8_t visiblePage = 0;
  // The display class: the adapter and the kind of monitor it drives.
  Adapter adapter = Adapter::Vga;
  MonitorKind monitorKind = MonitorKind::AnalogColour;
  StartUpRecord startUp;
  std::optional<std::uint8_t> modeToSet;  // set at the first screen operation
  bool screenUsed = false;
  bool startedOnLastRow = false;
  bool enhancedKeyboard = false;
  bool inputRedirected = false;
  bool outputRedirected = false;
  int exitStatus = 0;
};

}  // namespace zuvuza
