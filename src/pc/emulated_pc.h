// The PC in memory: video BIOS, video memory for both segments, the display
// ports, the BIOS keyboard, the DOS services the program uses. By default a
// VGA with an analog colour display in mode 3 at 80 x 25; PcConfig makes it
// any other adapter and sets up its start, its keys and its standard handles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc_config.h"
#include "platform/devices.h"
#include "platform/platform.h"

namespace zuvuza {

class EmulatedPc : public Platform {
 public:
  // Empty key polls in a row after which the program counts as waiting for
  // a key: the next empty poll shows the screen and lets the keyboard sleep.
  static constexpr int kIdlePolls = 10;

  // Headless: a monitor that shows nothing, a ScriptedKeyboard typing
  // config.keys (see scripted_keyboard.h: a key counts as typed once the
  // program has looked at the keyboard; waiting for a key after the last one
  // throws std::runtime_error) and in-memory standard files
  // (standardInput, then its end; output readable with capturedOutput()).
  explicit EmulatedPc(PcConfig config);
  // Connected to the given devices, which must outlive the PC.
  EmulatedPc(PcConfig config, Monitor& monitor, Keyboard& keyboard, StandardFiles& files);
  ~EmulatedPc() override;
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  // ---- VideoBios ----
  void setMode(std::uint8_t mode) override;
  void setCursorShape(std::uint8_t firstLine, std::uint8_t lastLine) override;
  void setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  CursorInfo cursorPosition(std::uint8_t page) override;
  void selectPage(std::uint8_t page) override;
  void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                std::uint8_t bottom, std::uint8_t right) override;
  void writeCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override;
  VideoStateInfo videoState() override;
  void setPalette(std::span<const std::uint8_t, 17> registers) override;
  void loadFont8x8() override;
  std::optional<std::uint8_t> fontInformation() override;
  EgaInformation egaInformation() override;
  void selectScanLines(std::uint8_t al) override;
  void setPaletteLoading(std::uint8_t al) override;
  DisplayCombination displayCombination() override;
  Functionality functionality() override;
  // ---- DisplayHardware ----
  std::uint8_t crtcPortLow() override;
  std::span<std::uint8_t> videoMemory(std::uint16_t segment) override;
  std::uint8_t readPort(std::uint16_t port) override;
  void disableInterrupts() override;
  void enableInterrupts() override;
  // ---- MachineFacts ----
  std::uint16_t equipmentList() override;
  std::uint8_t keyboardStatus() override;
  std::uint8_t machineModel() override;
  bool herculesPresent() override;
  // ---- KeyboardBios ----
  std::optional<BiosKey> keyWaiting(bool enhanced) override;
  BiosKey readKey(bool enhanced) override;
  // ---- DosConsole ----
  bool isConsole(int handle) override;
  std::optional<std::uint8_t> readStandardInput() override;
  void writeHandle(int handle, std::span<const std::uint8_t> bytes) override;
  void directConsoleOutput(std::uint8_t character) override;
  void flushKeyboard() override;
  std::uint8_t flushAndReadKey() override;
  bool ctrlCChecking() override;
  void setCtrlCChecking(bool on) override;
  InterruptHandler interruptVector(std::uint8_t vector) override;
  void setInterruptVector(std::uint8_t vector, InterruptHandler handler) override;
  // ---- DosTailAndDate ----
  std::vector<std::uint8_t> commandTail() override;
  DosDate currentDate() override;

  // ---- What tests and fuzz targets look at ----
  std::uint8_t mode() const;
  std::uint8_t columns() const;
  std::uint8_t rows() const;
  std::uint8_t activePage() const;
  // True until the first mode set: the screen is still the one found at start.
  // Meanwhile the monitor's startScreenText hears of the characters written
  // to the shown page (AH=09h, once per cell written, and DOS output), and
  // gets one "\r\n" per row the cursor moves down and per line scrolled up;
  // a carriage return, backspace or beep on its own gives nothing.
  bool showsStartScreen() const;
  // The segment the current mode displays (B000h for mode 7, else B800h).
  std::uint16_t displaySegment() const;
  // The bytes of the visible page of the displayed segment, rows() x
  // columns() cells (fewer where the page runs past the modelled memory).
  std::span<const std::uint8_t> shownCells() const;
  // Bytes of one display page: rows x columns x 2 rounded up to a multiple
  // of 256; page p starts at p times this.
  std::size_t pageSize() const;
  // The palette registers (16 colours and the border) as last loaded.
  std::array<std::uint8_t, 17> palette() const;
  // Character and attribute of the cell at 0-based row and column of page 0;
  // 0 outside the screen.
  std::uint8_t character(int row, int column) const;
  std::uint8_t attribute(int row, int column) const;
  // The cursor of the active page, and whether its shape shows it (CH bit 5
  // clear and first line not beyond the last visible line).
  CursorInfo cursor() const;
  bool cursorShown() const;
  bool interruptsEnabled() const;
  // Calls the installed interrupt handler, as the processor would on a fault;
  // nothing happens while the vector holds the system's default.
  void raiseInterrupt(std::uint8_t vector);
  // Standard output and error captured by the built-in in-memory files.
  const std::string& capturedOutput() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvuza
