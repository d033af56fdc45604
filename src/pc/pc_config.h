// The emulated PC's start-up settings: which adapter and display it has,
// the mode and cursor it starts in, the date, the command tail, the typed
// keys and the redirected standard handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zuvuza {

enum class Adapter { Vga, Ega, Cga, Mda, Hercules, Mcga };

// The display attached to the adapter.
enum class Display {
  AnalogColour,  // VGA or MCGA colour
  AnalogMono,    // VGA or MCGA monochrome
  Colour350,     // EGA enhanced colour display
  Colour200,     // EGA or CGA with a 200-line colour display
  Monochrome,    // MDA, Hercules, EGA monochrome display
};

struct PcConfig {
  Adapter adapter = Adapter::Vga;
  Display display = Display::AnalogColour;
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
