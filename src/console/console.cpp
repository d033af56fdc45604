#include "console/console.h"

#include <cstdio>
#include <new>
#include <string_view>

namespace zuvuza {
namespace {

// How a run ends: EndProgram throws it, runProgram alone catches it.
struct ProgramExit {
  int status;
};

// The exit status after an error stop.
constexpr int kErrorStopStatus = 255;

constexpr std::string_view kModuleName = "ZUVUZA  ";  // eight characters
constexpr std::string_view kKeyPrompt = "Press any key to return to system";

// The vectors the console replaces for the run, in the order they are saved.
constexpr std::array<std::uint8_t, 4> kSavedVectors{kDivideFaultVector, kOverflowVector,
                                                    kCtrlBreakVector, kCriticalErrorVector};

bool TextMode(std::uint8_t mode) {
  return mode <= 3 || mode == 7;
}

// A short pause before the key wait, so that a key still held does not end
// it at once: 200 x 1000 steps of a count the compiler must keep.
void Pause() {
  volatile std::uint32_t steps = 0;
  for (int outer = 0; outer < 200; ++outer) {
    for (int inner = 0; inner < 1000; ++inner) steps = steps + 1;
  }
}

}  // namespace

// ---- Start-up ----

Console::Console(Platform& platform) : platform_(platform) {
  // Ctrl+C and Ctrl+Break do nothing for the whole run.
  for (std::size_t i = 0; i < kSavedVectors.size(); ++i)
    savedVectors_[i] = platform_.interruptVector(kSavedVectors[i]);
  platform_.setInterruptVector(kCtrlBreakVector, [] {});
  savedCtrlCChecking_ = platform_.ctrlCChecking();
  platform_.setCtrlCChecking(false);

  // The processor's traps become error stops.
  platform_.setInterruptVector(kDivideFaultVector, [] { RaiseError(kDivisionByZero); });
  platform_.setInterruptVector(kOverflowVector, [] { RaiseError(kOverflow); });

  // Keyboard: the enhanced services for a 101/102-key keyboard, on machines
  // whose BIOS knows them.
  std::uint8_t model = platform_.machineModel();
  if (model == 0xFE || model <= 0xFC)
    state_.enhancedKeyboard = (platform_.keyboardStatus() & 0x10) != 0;

  // Display: its class, then the mode, size, page and cursor found.
  DetectDisplayClass();
  VideoStateInfo video = platform_.videoState();
  auto fontRows = platform_.fontInformation();
  std::uint8_t rows = fontRows ? static_cast<std::uint8_t>(*fontRows + 1) : 25;
  CursorInfo cursor = platform_.cursorPosition(video.activePage);
  state_.startUp = {
      video.mode, video.columns, rows, video.activePage, {cursor.firstLine, cursor.lastLine}};
  state_.activePage = state_.visiblePage = video.activePage;

  bool takenOver = TextMode(video.mode) && SizeAllowed(video.columns, rows);
  if (takenOver) {
    state_.columns = video.columns;
    state_.rows = rows;
  } else {
    state_.columns = video.columns == 40 && !Monochrome() ? 40 : 80;
    state_.rows = 25;
    state_.modeToSet = TextModeFor(state_.columns);
  }
  state_.windowTop = 1;
  state_.windowBottom = static_cast<std::uint8_t>(state_.rows - 1);
  std::uint8_t shownMode = state_.modeToSet.value_or(video.mode);
  state_.normalShape = shownMode == 7 ? CursorShape{12, 12} : CursorShape{7, 7};
  state_.cursorVisible = false;

  // The console cursor starts at the display's, one row higher on the last
  // row; at row 1, column 1 when the mode is yet to be set.
  if (takenOver) {
    int row = std::min<int>(cursor.row + 1, state_.rows);
    int column = std::min<int>(cursor.column + 1, state_.columns);
    if (row == state_.rows) {
      row = state_.rows - 1;
      state_.startedOnLastRow = true;
    }
    state_.cursorRow = static_cast<std::uint8_t>(row);
    state_.cursorColumn = static_cast<std::uint8_t>(column);
  } else {
    state_.cursorRow = 1;
    state_.cursorColumn = 1;
  }

  state_.outputRedirected = !platform_.isConsole(1);
  state_.inputRedirected = !platform_.isConsole(0);
}

// VGA or MCGA by the functionality answer; else an EGA whose answer agrees
// with the equipment list; else MDA, Hercules or CGA by the equipment list.
void Console::DetectDisplayClass() {
  Functionality functionality = platform_.functionality();
  if (functionality.al == 0x1B && functionality.activeDisplayCode >= 6) {
    state_.adapter = functionality.supportsMode12h ? Adapter::Vga : Adapter::Mcga;
    // Display codes 07h and 0Bh are the analog monochrome displays.
    const std::uint8_t code = functionality.activeDisplayCode;
    state_.monitorKind =
        code == 0x07 || code == 0x0B ? MonitorKind::AnalogMono : MonitorKind::AnalogColour;
    return;
  }
  std::uint8_t equipmentVideo = (platform_.equipmentList() >> 4) & 3;
  EgaInformation ega = platform_.egaInformation();
  if (ega.bl != 0x10) {
    bool mono = ega.bh != 0;
    bool consistent = equipmentVideo == 0 || (equipmentVideo == 3) == mono;
    if (consistent) {
      state_.adapter = Adapter::Ega;
      // The switch settings: 3 and 9 an enhanced colour display in its
      // 350-line mode, 4, 5, 10 and 11 a monochrome display as the EGA's own.
      std::uint8_t switches = ega.cl & 0x0F;
      if (mono || switches == 4 || switches == 5 || switches == 10 || switches == 11)
        state_.monitorKind = MonitorKind::Monochrome;
      else if (switches == 3 || switches == 9)
        state_.monitorKind = MonitorKind::Colour350;
      else
        state_.monitorKind = MonitorKind::Colour200;
      return;
    }
  }
  if (equipmentVideo == 3) {
    state_.adapter = platform_.herculesPresent() ? Adapter::Hercules : Adapter::Mda;
    state_.monitorKind = MonitorKind::Monochrome;
  } else {
    state_.adapter = Adapter::Cga;
    state_.monitorKind = MonitorKind::Colour200;
  }
}

bool Console::Monochrome() const {
  return state_.monitorKind == MonitorKind::Monochrome || state_.startUp.mode == 7;
}

bool Console::SizeAllowed(int columns, int rows) const {
  if (columns != 80 && !(columns == 40 && !Monochrome())) return false;
  if (rows == 25) return true;
  switch (state_.adapter) {
    case Adapter::Vga:
      return rows == 43 || rows == 50;
    case Adapter::Ega:
      return rows == 43 && state_.monitorKind != MonitorKind::Colour200;
    default:
      return false;
  }
}

// Mode 3 (1 for 40 columns); 2 (0) when the start mode was 0 or 2; mode 7
// on a monochrome display.
std::uint8_t Console::TextModeFor(int columns) const {
  bool grey = state_.startUp.mode == 0 || state_.startUp.mode == 2;
  if (columns == 40) return grey ? 0 : 1;
  if (Monochrome()) return 7;
  return grey ? 2 : 3;
}

// ---- End ----

void Console::EndProgram() {
  if (state_.exitStatus == kErrorStopStatus && !state_.inputRedirected &&
      !state_.outputRedirected) {
    WriteDirect("\r\n");
    WriteDirect(kKeyPrompt);
    Pause();
    platform_.flushAndReadKey();
    platform_.flushKeyboard();
    WriteDirect("\r\n");
  }

  if (state_.screenUsed) {
    const StartUpRecord& start = state_.startUp;
    if (platform_.videoState().mode != start.mode || state_.columns != start.columns ||
        state_.rows != start.rows)
      SetModeAndSize(start.mode, start.columns, start.rows);
    LoadStandardPalette();
    platform_.selectPage(start.activePage);
    int column = std::min<int>(state_.cursorColumn, state_.columns);
    platform_.setCursorPosition(start.activePage, static_cast<std::uint8_t>(state_.cursorRow - 1),
                                static_cast<std::uint8_t>(column - 1));
    platform_.setCursorShape(start.shape.firstLine, start.shape.lastLine);
  }

  platform_.setCtrlCChecking(savedCtrlCChecking_);
  for (std::size_t i = 0; i < kSavedVectors.size(); ++i)
    platform_.setInterruptVector(kSavedVectors[i], savedVectors_[i]);
  throw ProgramExit{state_.exitStatus};
}

void Console::ErrorStop(int number, SourceLocation where) {
  state_.exitStatus = kErrorStopStatus;
  std::string line = "\r\n";
  line += MessageTable(number);
  line += " in module ";
  line += kModuleName;
  line += " at address ";
  line += CodeAddress(where);
  line += "\r\n";
  WriteDirect(line);
  EndProgram();
}

void Console::WriteDirect(std::string_view text) {
  for (char c : text) {
    platform_.directConsoleOutput(static_cast<std::uint8_t>(c));
    if (c == '\n') {
      if (state_.cursorRow < state_.windowBottom) ++state_.cursorRow;
      state_.cursorColumn = 1;
    }
  }
}

std::string_view MessageTable(int number) {
  switch (number) {
    case 2:
      return "Syntax error";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate definition";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 14:
      return "Out of string space";
    case 16:
      return "String formula too complex";
    case 51:
      return "Internal error";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 73:
      return "Feature unavailable";
    case 80:
      return "Feature removed";
    case 431:
      return "No currently active form";
    default:
      return "Unprintable error";
  }
}

std::string CodeAddress(const SourceLocation& where) {
  // FNV-1a over the file's base name, folded to 16 bits.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : file) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  unsigned segment = ((hash >> 16) ^ hash) & 0xFFFF;
  unsigned offset = where.line() & 0xFFFF;
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

int runProgram(Platform& platform, const std::function<void(Console&)>& program) {
  try {
    Console console(platform);
    try {
      program(console);
    } catch (const RunTimeError& error) {
      console.ErrorStop(error.number, error.where);
    } catch (const std::bad_alloc&) {
      // No memory, in the program or in what shows its screen: the error
      // stop for it, named by this place.
      console.ErrorStop(kOutOfMemory, SourceLocation::current());
    }
    console.EndProgram();
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const std::bad_alloc&) {
    return kErrorStopStatus;  // not even the error stop had the memory it needs
  }
}

}  // namespace zuvuza
