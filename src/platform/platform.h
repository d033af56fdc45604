// The seam between the program and the PC it runs on: a few small faces, one
// per family of services, each with one method per BIOS or DOS service that
// the program uses and the registers' values as plain typed parameters and
// results. Program code reaches the machine only here, and a routine takes
// just the faces it needs; Platform is all of them together.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zuvuza {

// INT 10h AH=0Fh.
struct VideoStateInfo {
  std::uint8_t mode = 3;
  std::uint8_t columns = 80;    // AH
  std::uint8_t activePage = 0;  // BH
};

// INT 10h AH=03h: 0-based position and scan lines of the cursor of a page.
struct CursorInfo {
  std::uint8_t row = 0;        // DH
  std::uint8_t column = 0;     // DL
  std::uint8_t firstLine = 6;  // CH
  std::uint8_t lastLine = 7;   // CL
};

// INT 10h AX=1A00h. AL is 1Ah when the service is present and left at 00h
// (or anything else) when it is not.
struct DisplayCombination {
  std::uint8_t al = 0;
  std::uint8_t activeCode = 0;     // BL
  std::uint8_t alternateCode = 0;  // BH
};

// INT 10h AH=12h BL=10h. BL stays 10h when the service is absent.
struct EgaInformation {
  std::uint8_t bl = 0x10;
  std::uint8_t bh = 0;  // 0 colour mode, else monochrome
  std::uint8_t cl = 0;  // switch settings
};

// INT 10h AH=1Bh, the parts of the functionality table the console reads.
struct Functionality {
  std::uint8_t al = 0;  // 1Bh when present
  std::uint8_t activeDisplayCode = 0;
  bool supportsMode12h = false;  // from the table of supported modes
};

// A key as the BIOS keyboard service reports it.
struct BiosKey {
  std::uint8_t character = 0;  // AL
  std::uint8_t scanCode = 0;   // AH
  bool operator==(const BiosKey&) const = default;
};

// INT 21h AH=2Ah.
struct DosDate {
  std::int16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
};

// Video memory segments the program addresses.
inline constexpr std::uint16_t kMonoSegment = 0xB000;
inline constexpr std::uint16_t kColourSegment = 0xB800;

// The sixteen palette registers of the standard EGA/VGA colours and a black
// border, as AX=1002h takes them; the display starts with them too.
inline constexpr std::array<std::uint8_t, 17> kStandardPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                               0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                               0x3C, 0x3D, 0x3E, 0x3F, 0x00};

// Interrupt vectors the console replaces for the run.
inline constexpr std::uint8_t kDivideFaultVector = 0x00;
inline constexpr std::uint8_t kOverflowVector = 0x04;
inline constexpr std::uint8_t kCtrlBreakVector = 0x23;
inline constexpr std::uint8_t kCriticalErrorVector = 0x24;

// An interrupt handler; an empty function stands for the system's default.
using InterruptHandler = std::function<void()>;

// ---- Video BIOS, INT 10h ----
class VideoBios {
 public:
  virtual ~VideoBios() = default;

  virtual void setMode(std::uint8_t mode) = 0;  // AH=00h SET MODE
  virtual void setCursorShape(std::uint8_t firstLine, std::uint8_t lastLine) = 0;  // AH=01h
  virtual void setCursorPosition(std::uint8_t page, std::uint8_t row,
                                 std::uint8_t column) = 0;   // AH=02h SET CURSOR
  virtual CursorInfo cursorPosition(std::uint8_t page) = 0;  // AH=03h READ CURSOR
  virtual void selectPage(std::uint8_t page) = 0;            // AH=05h SELECT PAGE
  // AH=06h SCROLL UP the window of the active page; 0 lines blanks it.
  virtual void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top,
                        std::uint8_t left, std::uint8_t bottom, std::uint8_t right) = 0;
  // AH=09h WRITE CHARACTER AND ATTRIBUTE count times from the cursor of a
  // page; the cursor does not move.
  virtual void writeCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                               std::uint16_t count) = 0;
  virtual VideoStateInfo videoState() = 0;                                   // AH=0Fh VIDEO STATE
  virtual void setPalette(std::span<const std::uint8_t, 17> registers) = 0;  // AX=1002h
  virtual void loadFont8x8() = 0;  // AX=1112h BL=0, 8x8 character set
  // AX=1130h BH=0 FONT INFORMATION: DL (rows - 1), nothing when not answered.
  virtual std::optional<std::uint8_t> fontInformation() = 0;
  virtual EgaInformation egaInformation() = 0;          // AH=12h BL=10h
  virtual void selectScanLines(std::uint8_t al) = 0;    // AH=12h BL=30h: 1 350, 2 400 lines
  virtual void setPaletteLoading(std::uint8_t al) = 0;  // AH=12h BL=31h: 1 off, 0 on
  virtual DisplayCombination displayCombination() = 0;  // AX=1A00h
  virtual Functionality functionality() = 0;            // AH=1Bh BX=0
};

// ---- Display hardware: what the direct video routines touch themselves ----
class DisplayHardware {
 public:
  virtual ~DisplayHardware() = default;

  virtual std::uint8_t crtcPortLow() = 0;  // byte 0040:0063, low byte of the CRTC port
  // The bytes of a video segment (B000h or B800h) as modelled; an empty span
  // for any other segment. Nothing outside the span exists.
  virtual std::span<std::uint8_t> videoMemory(std::uint16_t segment) = 0;
  virtual std::uint8_t readPort(std::uint16_t port) = 0;  // IN AL, DX
  virtual void disableInterrupts() = 0;                   // CLI
  virtual void enableInterrupts() = 0;                    // STI
};

// ---- Machine facts: the BIOS data area, the ROM, the Hercules check ----
class MachineFacts {
 public:
  virtual ~MachineFacts() = default;

  virtual std::uint16_t equipmentList() = 0;  // INT 11h, word 0040:0010
  virtual std::uint8_t keyboardStatus() = 0;  // byte 0040:0096 (bit 4: 101/102 keys)
  virtual std::uint8_t machineModel() = 0;    // byte FFFF:000E
  virtual bool herculesPresent() = 0;         // the Hercules check (port 3BAh ID bits)
};

// ---- Keyboard BIOS, INT 16h ----
class KeyboardBios {
 public:
  virtual ~KeyboardBios() = default;

  // AH=01h (11h enhanced) KEY WAITING: the next key, left in the buffer.
  virtual std::optional<BiosKey> keyWaiting(bool enhanced) = 0;
  // AH=00h (10h enhanced) READ KEY: takes the next key, waiting for one.
  virtual BiosKey readKey(bool enhanced) = 0;
};

// ---- DOS, INT 21h, the console's services ----
// The standard handles, console output and the key wait, Ctrl+C checking and
// the interrupt vectors.
class DosConsole {
 public:
  virtual ~DosConsole() = default;

  virtual bool isConsole(int handle) = 0;  // AX=4400h IOCTL device information
  // AH=3Fh READ one byte from handle 0; nothing at the end of input.
  virtual std::optional<std::uint8_t> readStandardInput() = 0;
  virtual void writeHandle(int handle, std::span<const std::uint8_t> bytes) = 0;  // AH=40h
  virtual void directConsoleOutput(std::uint8_t character) = 0;                   // AH=06h DL<>FFh
  virtual void flushKeyboard() = 0;                                               // AX=0C00h
  virtual std::uint8_t flushAndReadKey() = 0;  // AX=0C07h: flush, then wait, no echo
  virtual bool ctrlCChecking() = 0;            // AX=3300h
  virtual void setCtrlCChecking(bool on) = 0;  // AX=3301h
  virtual InterruptHandler interruptVector(std::uint8_t vector) = 0;  // AH=35h GET VECTOR
  virtual void setInterruptVector(std::uint8_t vector,
                                  InterruptHandler handler) = 0;  // AH=25h SET VECTOR
};

// ---- DOS, INT 21h, the text operations' services ----
// What the program is given to read: its command tail and today's date.
class DosTailAndDate {
 public:
  virtual ~DosTailAndDate() = default;

  // The command tail at PSP:0081h, up to and including its carriage return.
  virtual std::vector<std::uint8_t> commandTail() = 0;
  virtual DosDate currentDate() = 0;  // AH=2Ah GET DATE
};

// The whole machine, every face at once: what a run is given.
class Platform : public VideoBios,
                 public DisplayHardware,
                 public MachineFacts,
                 public KeyboardBios,
                 public DosConsole,
                 public DosTailAndDate {};

}  // namespace zuvuza
