// The emulated PC's start-up settings: which adapter and monitor it has,
// the mode and cursor it starts in, the date, the command tail, the typed
// keys and the redirected standard handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"

namespace zuvuza {

struct PcConfig {
  Adapter adapter = Adapter::Vga;
  MonitorKind monitorKind = MonitorKind::AnalogColour;
  std::uint8_t startMode = 3;
  std::uint8_t startRows = 25;
  std::uint8_t startPage = 0;
  std::uint8_t cursorRow = 0;  // 0-based, on the start page
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorFirstLine = 6;
  std::uint8_t cursorLastLine = 7;
  DosDate date{1993, 3, 5};
  std::string commandTail;  // the bytes after the program's name; the CR is added
  bool enhancedKeyboard = true;
  std::vector<BiosKey> keys;  // typed keys, for the built-in scripted keyboard
  bool inputRedirected = false;
  bool outputRedirected = false;
  std::string standardInput;   // redirected standard input, then its end
  bool ctrlCChecking = false;  // the system's Ctrl+C checking state at start
};

}  // namespace zuvuza
