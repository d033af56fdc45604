// A platform that answers only the command tail and the date; any other
// service ends the test at once, since the text operations must not use it.
#pragma once

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace zuvuza::testing {

class TailAndDatePlatform : public Platform {
 public:
  std::vector<std::uint8_t> tail;
  DosDate date;
  int tailReads = 0;
  int dateReads = 0;

  std::vector<std::uint8_t> commandTail() override {
    ++tailReads;
    return tail;
  }
  DosDate currentDate() override {
    ++dateReads;
    return date;
  }

  void setMode(std::uint8_t) override { std::abort(); }
  void setCursorShape(std::uint8_t, std::uint8_t) override { std::abort(); }
  void setCursorPosition(std::uint8_t, std::uint8_t, std::uint8_t) override { std::abort(); }
  CursorInfo cursorPosition(std::uint8_t) override { std::abort(); }
  void selectPage(std::uint8_t) override { std::abort(); }
  void scrollUp(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                std::uint8_t) override {
    std::abort();
  }
  void writeCharacters(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t) override {
    std::abort();
  }
  VideoStateInfo videoState() override { std::abort(); }
  void setPalette(std::span<const std::uint8_t, 17>) override { std::abort(); }
  void loadFont8x8() override { std::abort(); }
  std::optional<std::uint8_t> fontInformation() override { std::abort(); }
  EgaInformation egaInformation() override { std::abort(); }
  void selectScanLines(std::uint8_t) override { std::abort(); }
  void setPaletteLoading(std::uint8_t) override { std::abort(); }
  DisplayCombination displayCombination() override { std::abort(); }
  Functionality functionality() override { std::abort(); }
  bool herculesPresent() override { std::abort(); }
  std::uint8_t crtcPortLow() override { std::abort(); }
  std::uint16_t equipmentList() override { std::abort(); }
  std::uint8_t keyboardStatus() override { std::abort(); }
  std::uint8_t machineModel() override { std::abort(); }
  std::span<std::uint8_t> videoMemory(std::uint16_t) override { std::abort(); }
  std::uint8_t readPort(std::uint16_t) override { std::abort(); }
  void disableInterrupts() override { std::abort(); }
  void enableInterrupts() override { std::abort(); }
  InterruptHandler interruptVector(std::uint8_t) override { std::abort(); }
  void setInterruptVector(std::uint8_t, InterruptHandler) override { std::abort(); }
  std::optional<BiosKey> keyWaiting(bool) override { std::abort(); }
  BiosKey readKey(bool) override { std::abort(); }
  bool isConsole(int) override { std::abort(); }
  std::optional<std::uint8_t> readStandardInput() override { std::abort(); }
  void writeHandle(int, std::span<const std::uint8_t>) override { std::abort(); }
  void directConsoleOutput(std::uint8_t) override { std::abort(); }
  void flushKeyboard() override { std::abort(); }
  std::uint8_t flushAndReadKey() override { std::abort(); }
  bool ctrlCChecking() override { std::abort(); }
  void setCtrlCChecking(bool) override { std::abort(); }
};

}  // namespace zuvuza::testing
