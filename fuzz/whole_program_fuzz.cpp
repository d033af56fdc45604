// Whole runs of the year sheet program on an emulated PC, with any command
// tail and any typed keys or standard input. Every run must end with status 0
// or 255 and leave the display in the mode it started in; a run that stops
// with an error never changed the display, and a year text of the wrong
// length only prints the usage line.
//
// Input: byte 0 picks the start-up (bit 0 input redirected, bit 1 output
// redirected, bits 2-4 the display, bits 5-7 the cursor row), byte 1 the
// length of the command tail (0 to 130), then the tail, then the rest: typed
// keys, two bytes each (character, scan code), or the bytes of the
// redirected standard input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "driver/year_sheet.h"
#include "pc/emulated_pc.h"
#include "pc/memory_files.h"
#include "pc/scripted_keyboard.h"

namespace {

using zuvuza::Adapter;
using zuvuza::MonitorKind;

struct StartDisplay {
  Adapter adapter;
  MonitorKind monitorKind;
  std::uint8_t mode;
  std::uint8_t rows;
};

// Text modes each adapter can be found in; only the VGA can show 80 x 50.
constexpr StartDisplay kStarts[8] = {
    {Adapter::Vga, MonitorKind::AnalogColour, 3, 25},
    {Adapter::Vga, MonitorKind::AnalogColour, 3, 50},
    {Adapter::Vga, MonitorKind::AnalogColour, 3, 43},
    {Adapter::Vga, MonitorKind::AnalogColour, 1, 25},
    {Adapter::Vga, MonitorKind::AnalogColour, 2, 25},
    {Adapter::Ega, MonitorKind::Colour350, 3, 25},
    {Adapter::Cga, MonitorKind::Colour200, 3, 25},
    {Adapter::Mda, MonitorKind::Monochrome, 7, 25},
};

int ModeColumns(std::uint8_t mode) {
  return mode <= 1 ? 40 : 80;
}

// Records every change of the display's mode or size.
class ChangeMonitor : public zuvuza::Monitor {
 public:
  void displayChanged(const zuvuza::ScreenView& screen) override {
    ++changes;
    if (screen.columns == 80 && screen.rows == 50) sheetSize = true;
  }
  int changes = 0;
  bool sheetSize = false;
};

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// The length of the year text the program reads from a raw tail: leading
// blanks dropped, up to the carriage return or a zero byte, within the 126
// bytes the PSP holds; an empty tail is replaced by the date's four digits.
std::size_t YearTextLength(std::string_view tail) {
  tail = tail.substr(0, 126);
  std::size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  std::size_t n = 0;
  while (i + n < tail.size() && tail[i + n] != '\r' && tail[i + n] != '\0') ++n;
  return n == 0 ? 4 : n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t setup = data[0];
  const StartDisplay& start = kStarts[(setup >> 2) & 7];
  std::size_t tailLength = std::min<std::size_t>(data[1] % 131, size - 2);
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  zuvuza::PcConfig config;
  config.adapter = start.adapter;
  config.monitorKind = start.monitorKind;
  config.startMode = start.mode;
  config.startRows = start.rows;
  config.cursorRow = static_cast<std::uint8_t>(((setup >> 5) * start.rows) / 7 % start.rows);
  config.commandTail = std::string(rest.substr(0, tailLength));
  config.inputRedirected = (setup & 1) != 0;
  config.outputRedirected = (setup & 2) != 0;
  const std::string_view after = rest.substr(tailLength);
  if (config.inputRedirected) config.standardInput = std::string(after);
  for (std::size_t i = 0; !config.inputRedirected && i + 1 < after.size(); i += 2) {
    config.keys.push_back(
        {static_cast<std::uint8_t>(after[i]), static_cast<std::uint8_t>(after[i + 1])});
  }
  // Every key wait ends: the sheet's wait and the error stop's prompt take
  // one key each.
  config.keys.push_back({'x', 0x2D});
  config.keys.push_back({'x', 0x2D});

  ChangeMonitor monitor;
  zuvuza::ScriptedKeyboard keyboard(config.keys);
  zuvuza::MemoryFiles files(config.standardInput);
  zuvuza::EmulatedPc pc(config, monitor, keyboard, files);
  int status = -1;
  try {
    status = zuvuza::runProgram(pc);
  } catch (const std::runtime_error&) {
    Finding("the program waited for a key after every wait had its key");
  }

  if (status != 0 && status != 255) Finding("exit status neither 0 nor 255");
  if (pc.mode() != start.mode || pc.rows() != start.rows ||
      pc.columns() != ModeColumns(start.mode)) {
    Finding("the display was not brought back to its start-up mode");
  }
  if (status == 255 && monitor.changes != 0) Finding("an error stop after the display changed");
  if (monitor.changes != 0 && !monitor.sheetSize) Finding("a display change other than 80 x 50");
  if (YearTextLength(config.commandTail) != 4) {
    if (status != 0 || monitor.changes != 0)
      Finding("a year text of the wrong length drew a sheet");
    if (config.outputRedirected && files.output() != std::string(zuvuza::kUsageLine) + "\r\n") {
      Finding("the redirected usage line is not the usage line and CR LF");
    }
  }
  return 0;
}
